/*
 * Turns untrusted bytes into displayable text in one pass: DecodeOne takes a sequence off the
 * front, MustEscape judges its code point, and DisplayText appends either the original bytes or an
 * ASCII escape. Backslashes are not escaped, which keeps a second pass from changing the result.
 */
#include "platform/display_text.h"

#include <cstdint>
#include <cstdio>

namespace qv {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` and
// its code point, or 0 when the first byte starts none (stray continuation
// bytes, overlong forms, surrogates, beyond U+10FFFF, cut short).
std::size_t DecodeOne(std::string_view text, std::uint32_t* codePoint) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    *codePoint = lead;
    return 1;
  }
  std::size_t length;
  std::uint32_t value;
  std::uint32_t smallest;
  // C0 and C1 could only start overlong forms of ASCII, so two-byte leads begin at C2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, smallest = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 80 A8 gives 2, then 0x80, then 0x2028.
    value = value << 6 | (byte(i) & 0x3Fu);
  }
  // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below the 0x800 that three
  // bytes must reach.
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  *codePoint = value;
  return length;
}

bool MustEscape(std::uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E ||
         c == 0x200F || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string DisplayText(std::string_view raw, std::size_t maxBytes) {
  std::string shown;
  shown.reserve(raw.size() < maxBytes ? raw.size() : maxBytes);
  char escape[8];
  while (!raw.empty()) {
    std::uint32_t codePoint = 0;
    const std::size_t length = DecodeOne(raw, &codePoint);
    std::string_view piece = raw.substr(0, length);
    if (length == 0) {
      std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(raw[0]));
      piece = escape;
    } else if (MustEscape(codePoint)) {
      std::snprintf(escape, sizeof escape, codePoint < 0x80 ? "\\x%02x" : "\\u%04x",
                    static_cast<unsigned>(codePoint));
      piece = escape;
    }
    // Stops at the first piece that does not fit, so an escape is never split: with maxBytes 5,
    // "abc" followed by an ESC byte yields just "abc".
    if (shown.size() + piece.size() > maxBytes) break;
    shown += piece;
    // After a bad byte only that byte is skipped, so a valid character right behind it is still
    // recognised.
    raw.remove_prefix(length == 0 ? 1 : length);
  }
  return shown;
}

}  // namespace qv
