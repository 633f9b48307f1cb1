/*
 * Converts text between UTF-8 and UTF-16 one code point at a time. Each turn of a loop reads a
 * whole code point into a char32_t, moves past the units it used and appends it in the other form.
 * Malformed input does not end a conversion: U+FFFD takes its place and reading resumes close
 * behind it. Nothing is kept between calls.
 */
#include <cstdint>

#include "ui/framework/text_encoding.h"

namespace qv::ui {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `text[*at]` and moves past it; a malformed
// sequence yields U+FFFD and moves past its first byte only.
char32_t DecodeUtf8(std::string_view text, std::size_t* at) {
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint8_t>(text[i]);
  };
  const std::uint8_t lead = byte(*at);
  int length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++*at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++*at;
    return kReplacement;
  }
  // A sequence cut off by the end of the text must be caught before its bytes are read. With E3 81
  // left, 3 bytes are wanted and 2 exist: U+FFFD results, and 81 is then read as a stray byte and
  // gives a second one.
  if (*at + length > text.size()) {
    ++*at;
    return kReplacement;
  }
  for (int i = 1; i < length; ++i) {
    const std::uint8_t next = byte(*at + i);
    if ((next & 0xC0) != 0x80) {
      ++*at;
      return kReplacement;
    }
    value = (value << 6) | (next & 0x3F);
  }
  // C0 80 decodes to 0, below the minimum 0x80 for two bytes, so it is overlong; ED A0 80 decodes
  // to the surrogate 0xD800.
  if (value < minimum || value > 0x10FFFF ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    ++*at;
    return kReplacement;
  }
  *at += length;
  return value;
}

void EncodeUtf8(char32_t value, std::string* out) {
  if (value < 0x80) {
    out->push_back(static_cast<char>(value));
  } else if (value < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (value >> 6)));
    out->push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else if (value < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (value >> 12)));
    out->push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (value & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (value >> 18)));
    out->push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (value & 0x3F)));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for any input: one to three bytes give at most one unit, four bytes at most two.
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const char32_t value = DecodeUtf8(text, &at);
    if (value < 0x10000) {
      out.push_back(static_cast<char16_t>(value));
    } else {
      // U+1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give D83D and its low ten, 0x200,
      // give DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    char32_t value = unit;
    // The bounds test must precede text[i + 1]; a high surrogate at the very end falls through to
    // the replacement.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      value = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      value = kReplacement;
    }
    EncodeUtf8(value, &out);
  }
  return out;
}

}  // namespace qv::ui
