/*
 * Converts text between UTF-8 and UTF-16 with two calls each way, one that measures and one that
 * writes.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

namespace qv {

bool WidePath(const char* text, std::wstring* wide) {
  // The length -1 counts the terminating NUL too: "abc" measures 4 and an empty text 1, so 0 can
  // only mean failure.
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (length == 0) return false;
  wide->resize(static_cast<std::size_t>(length));
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide->data(),
                          length) != length) {
    return false;
  }
  wide->pop_back();  // the terminating NUL, which c_str() supplies
  return true;
}

std::string Utf8FromWide(const wchar_t* wide) {
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  // 0 is a failure and 1 a lone terminator; both give an empty text.
  if (bytes <= 1) return {};
  std::string text(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
  text.pop_back();
  return text;
}

}  // namespace qv
