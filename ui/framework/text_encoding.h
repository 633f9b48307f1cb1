// Conversions at the edges of the program, which keeps its texts in UTF-8:
// UTF-16 for the window system, code page 932 for the clipboard's plain text
// and the dialogs' initialisation data.
#pragma once

#include <string>
#include <string_view>

namespace qv::ui {

// Malformed UTF-8 (a stray byte, a cut or overlong sequence, a surrogate)
// becomes U+FFFD; unpaired surrogates in UTF-16 become U+FFFD as well.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Characters that code page 932 cannot express, and malformed input, become
// '?', as the Windows conversion does with its default character.
std::string Utf8ToCp932(std::string_view text);
// Bytes that form no code-page-932 character become a replacement character.
std::string Cp932ToUtf8(std::string_view text);

}  // namespace qv::ui
