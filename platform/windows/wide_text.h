// Text is UTF-8 inside the program; the Windows calls take UTF-16. The wide
// calls are used throughout, since the ANSI ones turn a name outside the
// system's code page into question marks, a path that names nothing.
#pragma once

#include <string>

namespace qv {

// `text` as UTF-16 for a wide call; false for text that is no UTF-8.
bool WidePath(const char* text, std::wstring* wide);

// A wide text from Windows as UTF-8 (unpaired surrogates become U+FFFD).
std::string Utf8FromWide(const wchar_t* wide);

}  // namespace qv
