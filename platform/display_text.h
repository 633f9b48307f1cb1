// Text from outside the program (a device's answer, a file) made safe to
// show on a terminal, in JSON and in a dialog: what could steer a terminal
// or is no UTF-8 becomes visible printable ASCII, everything else stays.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// `raw` with each control character (U+0000-U+001F, U+007F-U+009F), each
// character that turns the writing direction (U+061C, U+200E, U+200F,
// U+202A-U+202E, U+2066-U+2069) or breaks a line (U+2028, U+2029) written
// as \xNN (below U+0080) or \uNNNN, and each byte that does not belong to a
// well-formed UTF-8 sequence as \xNN. Plain text, printable ASCII and
// UTF-8 above, comes back unchanged, and applying it twice changes nothing
// more. The result is cut after its last whole character or escape that
// fits into `maxBytes`.
std::string DisplayText(std::string_view raw,
                        std::size_t maxBytes = std::string_view::npos);

}  // namespace qv
