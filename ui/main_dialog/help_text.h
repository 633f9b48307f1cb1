// The help text that fills the log box until the first run.
#pragma once

namespace qv {

// Header line with the version, then the body.
inline constexpr const char* kHelpTextFormat =
    " ===== Quenvarix HDDの回転数を推定する version %s ===== \r\n%s";

// 38 lines, each ending in CR LF; the first is empty.
extern const char* const kHelpBody;

}  // namespace qv
