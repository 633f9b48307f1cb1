// Code page 932 through the Windows conversions, by way of UTF-16.
#include <windows.h>

#include "ui/framework/text_encoding.h"

namespace qv::ui {

// The first conversion call measures, the second fills: one kana such as U+3042 is one UTF-16 unit
// but measures 2 bytes here.
std::string Utf8ToCp932(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(text);
  // The Windows call fails for a length of zero, so an empty text returns before it.
  if (wide.empty()) return {};
  const auto* units = reinterpret_cast<const wchar_t*>(wide.data());
  const int wideLength = static_cast<int>(wide.size());
  // With this flag a character without an exact counterpart becomes the default character instead
  // of a look-alike.
  const int length = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, units, wideLength, nullptr, 0,
                                         nullptr, nullptr);
  std::string out(length > 0 ? length : 0, '\0');
  if (length > 0) {
    WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, units, wideLength, out.data(), length, nullptr,
                        nullptr);
  }
  return out;
}

std::string Cp932ToUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(932, 0, text.data(), size, nullptr, 0);
  // A failed measurement gives 0, which leads to an empty result.
  std::u16string wide(length > 0 ? length : 0, u'\0');
  if (length > 0) {
    MultiByteToWideChar(932, 0, text.data(), size,
                        reinterpret_cast<wchar_t*>(wide.data()), length);
  }
  return Utf16ToUtf8(wide);
}

}  // namespace qv::ui
