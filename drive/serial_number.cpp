/*
 * Cleans a serial number in the caller's own buffer. The test for hexadecimal digits comes first
 * because it needs the text as delivered; decoding then returns the shorter length that the pair
 * exchange works with. Trimming comes last, since the exchange can move both spaces and the
 * terminator.
 */
#include "drive/serial_number.h"

#include <cctype>
#include <cstring>

namespace qv {

namespace {

// The C library's character functions take an unsigned char value; a plain
// char of 0x80 or above would be negative.
int Byte(char c) { return static_cast<unsigned char>(c); }

int LeadingSpaces(const char* text, int length) {
  int spaces = 0;
  while (spaces < length && text[spaces] == ' ') ++spaces;
  return spaces;
}

// "41" gives 41h, the letter A; a "4" followed by the terminator gives 40h.
int PairValue(const char* digits) {
  return 16 * HexDigitValue(digits[0]) + HexDigitValue(digits[1]);
}

}  // namespace

int HexDigitValue(char c) {
  const int upper = std::toupper(Byte(c));
  if (upper >= '1' && upper <= '9') return upper - '0';
  if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
  return 0;
}

bool IsAllHexDigits(const char* text, int length) {
  if (length <= 0) return false;
  for (int i = 0; i < length; ++i) {
    if (!std::isxdigit(Byte(text[i]))) return false;
  }
  return true;
}

bool HexPairsArePrintable(const char* text, int length) {
  if (length <= 0) return false;
  for (int k = 0; k < length; k += 2) {
    const int b = PairValue(text + k);
    // A zero pair is let through, and once decoded it acts as a terminator.
    if (b != 0 && (b < 0x20 || b > 0x7E)) return false;
  }
  return true;
}

bool IsHexEncodedSerial(const char* text, int length) {
  if (length < 5) return false;
  if (!IsAllHexDigits(text, length) || !HexPairsArePrintable(text, length)) {
    return false;
  }
  // Digits alone prove little: "41424344" could be a plain serial, so without encoded spaces and
  // with fewer than 25 digits it is left as it is.
  return std::memcmp(text, "2020", 4) == 0 ||
         std::memcmp(text + length - 4, "2020", 4) == 0 || length >= 25;
}

int DecodeHexInPlace(char* text, int length) {
  if (length <= 0) {
    text[0] = '\0';
    return 0;
  }
  const int pairs = (length + 1) / 2;
  // Position i is written only after digits 2i and 2i+1 have been read, and
  // every later pair lies further on.
  for (int i = 0; i < pairs; ++i) {
    text[i] = static_cast<char>(PairValue(text + 2 * i));
  }
  text[pairs] = '\0';
  return pairs;
}

void SwapBytePairs(char* text, int length) {
  // Pairs are counted from the first character that is not a space: "  BADC" becomes "  ABCD".
  const int spaces = LeadingSpaces(text, length);
  const int rest = length - spaces;
  if (rest <= 0) return;
  char* pair = text + spaces;
  for (int i = 0; i < (rest + 1) / 2; ++i, pair += 2) {
    const char first = pair[0];
    pair[0] = pair[1];
    pair[1] = first;
  }
}

void NormalizeSerial(char* serial, int length) {
  if (IsHexEncodedSerial(serial, length)) {
    // For example "2020202042413433" decodes to "    BA43", is exchanged to "    AB34" and trimmed
    // to "AB34".
    SwapBytePairs(serial, DecodeHexInPlace(serial, length));
  } else if (std::strncmp(serial + LeadingSpaces(serial, length), "W -D", 4) ==
             0) {
    SwapBytePairs(serial, length);
  }
  const std::size_t spaces = std::strspn(serial, " ");
  std::size_t end = std::strlen(serial + spaces);
  // The ranges overlap, hence memmove; the extra byte is the terminator. For a text of spaces
  // only, end is 0 and the result is empty.
  std::memmove(serial, serial + spaces, end + 1);
  while (end > 0 && serial[end - 1] == ' ') --end;
  serial[end] = '\0';
}

}  // namespace qv
