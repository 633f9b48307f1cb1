/*
 * Expands the format in one pass and sends every resulting character through one counting sink,
 * which stores what fits and counts the rest. A conversion is read as flags, width, then length
 * modifiers; its value becomes a run of characters with a separate sign, padded to the width. A
 * refused conversion returns before the terminating zero is written, so the output may be used as
 * text only when the result is not negative.
 */
#include "crash/report_format.h"

namespace qv {

namespace {

// Wider fields than this are refused rather than padded.
constexpr int kMaxWidth = 4096;

class Output {
 public:
  Output(char* out, int size) : out_(out), size_(size) {}

  void Put(char c) {
    // The last place is kept for the terminating zero. Counting goes on past it: with size 8, ten
    // characters store seven and still return 10.
    if (count_ < size_ - 1) out_[count_] = c;
    ++count_;
  }
  void Repeat(char c, int times) {
    for (int i = 0; i < times; ++i) Put(c);
  }
  void Text(const char* text, int length) {
    for (int i = 0; i < length; ++i) Put(text[i]);
  }
  int Finish() {
    if (size_ > 0) out_[count_ < size_ - 1 ? count_ : size_ - 1] = '\0';
    return count_;
  }

 private:
  char* out_;
  int size_;
  int count_ = 0;
};

// Writes the digits of `value` into `digits`, most significant first, and
// returns their count.
int Digits(unsigned long long value, unsigned base, bool upper,
           char (&digits)[24]) {
  const char* symbols = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char reversed[24];
  int count = 0;
  // Runs at least once, so zero gives "0". A 64-bit value needs at most 20 decimal digits, within
  // the 24 places.
  do {
    reversed[count++] = symbols[value % base];
    value /= base;
  } while (value != 0);
  for (int i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
  return count;
}

}  // namespace

int VFormatReportText(char* out, int size, const char* format,
                      std::va_list values) {
  Output output(out, size);
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      output.Put(*p);
      continue;
    }
    ++p;
    if (*p == '%') {
      output.Put('%');
      continue;
    }
    bool leftAligned = false;
    bool zeroPadded = false;
    for (;; ++p) {
      if (*p == '-') {
        leftAligned = true;
      } else if (*p == '0') {
        zeroPadded = true;
      } else {
        break;
      }
    }
    int width = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
      width = width * 10 + (*p - '0');
      // Tested after each digit, so width cannot overflow however many digits follow.
      if (width > kMaxWidth) return -1;
    }
    int longs = 0;
    for (; *p == 'l' && longs < 2; ++p) ++longs;

    char digits[24];
    const char* text = digits;
    int length = 0;
    bool negative = false;
    bool numeric = true;
    switch (*p) {
      case 'd':
      case 'i': {
        const long long value = longs == 2   ? va_arg(values, long long)
                                : longs == 1 ? va_arg(values, long)
                                             : va_arg(values, int);
        negative = value < 0;
        // Negated as unsigned, because the lowest long long has no positive counterpart.
        const unsigned long long magnitude =
            negative ? 0ull - static_cast<unsigned long long>(value)
                     : static_cast<unsigned long long>(value);
        length = Digits(magnitude, 10, false, digits);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        const unsigned long long value =
            longs == 2   ? va_arg(values, unsigned long long)
            : longs == 1 ? va_arg(values, unsigned long)
                         : va_arg(values, unsigned);
        length = Digits(value, *p == 'u' ? 10 : 16, *p == 'X', digits);
        break;
      }
      case 'c':
        if (longs != 0) return -1;
        digits[0] = static_cast<char>(va_arg(values, int));
        length = 1;
        numeric = false;
        break;
      case 's':
        if (longs != 0) return -1;
        text = va_arg(values, const char*);
        if (text == nullptr) text = "(null)";
        while (text[length] != '\0') ++length;
        numeric = false;
        break;
      default:
        // A format that ends inside a conversion also lands here, so the loop never steps past its
        // terminating zero.
        return -1;
    }

    const int used = length + (negative ? 1 : 0);
    const int padding = width > used ? width - used : 0;
    // Zeros go between sign and digits, spaces before the sign: -42 uses 3 characters, so "%05d"
    // gives "-0042" and "%5d" gives "  -42".
    const bool zeroFill = zeroPadded && numeric && !leftAligned;
    if (!leftAligned && !zeroFill) output.Repeat(' ', padding);
    if (negative) output.Put('-');
    if (zeroFill) output.Repeat('0', padding);
    output.Text(text, length);
    if (leftAligned) output.Repeat(' ', padding);
  }
  return output.Finish();
}

int FormatReportText(char* out, int size, const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  const int length = VFormatReportText(out, size, format, values);
  va_end(values);
  return length;
}

}  // namespace qv
