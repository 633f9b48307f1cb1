// Code page 932 through the C library's iconv ("CP932" is Microsoft's
// Shift-JIS table, the one Windows converts with).
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "ui/framework/text_encoding.h"

namespace qv::ui {

namespace {

// Converts with iconv, putting `replacement` for each character that cannot
// be converted and skipping the input sequence it stood for.
std::string Convert(const char* to, const char* from, std::string_view text,
                    std::string_view replacement) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "Quenvarix: no conversion from %s to %s\n", from,
                 to);
    std::abort();
  }
  std::string out;
  char buffer[256];
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  while (inLeft > 0) {
    char* outAt = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(converter, &in, &inLeft, &outAt, &outLeft);
    out.append(buffer, outAt - buffer);
    if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ or EINVAL: skip one character of the input.
    out.append(replacement);
    std::size_t skip = 1;
    if (from[0] == 'U') {
      while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) {
        ++skip;
      }
    } else if (inLeft >= 2 && static_cast<unsigned char>(in[0]) >= 0x81 &&
               (static_cast<unsigned char>(in[0]) <= 0x9F ||
                static_cast<unsigned char>(in[0]) >= 0xE0)) {
      skip = 2;
    }
    in += skip;
    inLeft -= skip;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(converter);
  return out;
}

}  // namespace

std::string Utf8ToCp932(std::string_view text) {
  return Convert("CP932", "UTF-8", text, "?");
}

std::string Cp932ToUtf8(std::string_view text) {
  return Convert("UTF-8", "CP932", text, "\xEF\xBF\xBD");
}

}  // namespace qv::ui
