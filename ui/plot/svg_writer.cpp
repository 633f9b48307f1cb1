/*
 * Builds an SVG document as one growing string, while a stack of open tag names decides both the
 * indentation and the next end tag. The constructor writes the prolog and pushes the root element,
 * so elements written afterwards nest inside it. Attribute values and element text pass through
 * XmlText, but tag and attribute names are written as given and must already be valid XML names.
 * Finish closes what is still open and moves the string out, so it has to be the last call on a
 * writer.
 */
#include "ui/plot/svg_writer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace qv::plot {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Length of the well-formed UTF-8 sequence at text[i], or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) {
    return static_cast<unsigned char>(text[k]);
  };
  const unsigned char lead = byte(i);
  std::size_t length;
  std::uint32_t code;
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only begin overlong two-byte forms, so the range starts at 0xC2. A stray
  // continuation byte such as 0x80 matches no range and ends in the final 0.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed, which also lets the loop below
  // read its bytes without a bounds check.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    code = code << 6 | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and code points beyond Unicode.
  if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
      (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
    return 0;
  }
  // C1 controls and the two non-characters that XML refuses.
  if ((code >= 0x80 && code <= 0x9F) || code == 0xFFFE || code == 0xFFFF) {
    return 0;
  }
  return length;
}

}  // namespace

std::string XmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const std::size_t length = Utf8Length(text, i);
    if (length == 0) {
      out += kReplacement;
      // Only one byte is skipped, so a valid character right after a bad byte survives. A refused
      // three-byte sequence, such as a surrogate, therefore yields three replacements.
      ++i;
      continue;
    }
    if (length == 1) {
      // Tab, line feed and carriage return are replaced as well, although XML permits them.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
        out += kReplacement;
      } else if (c == '&') {
        out += "&amp;";
      } else if (c == '<') {
        out += "&lt;";
      } else if (c == '>') {
        out += "&gt;";
      } else if (c == '"') {
        out += "&quot;";
      } else if (c == '\'') {
        out += "&apos;";
      } else {
        out += c;
      }
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

std::string SvgNumber(double value) {
  // Negative infinity loses its sign and prints as "inf" too.
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : "inf";
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  // The point has stopped the trimming of zeros, so 100.00 ends as 100 and not as 1.
  if (s.back() == '.') s.pop_back();
  // A small negative such as -0.001 prints as -0.00, which the trimming turns into -0.
  if (s == "-0") s = "0";
  return s;
}

SvgWriter::SvgWriter(double width, double height, Attributes rootAttributes) {
  out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
          SvgNumber(width) + "\" height=\"" + SvgNumber(height) +
          "\" viewBox=\"0 0 " + SvgNumber(width) + " " + SvgNumber(height) +
          "\"";
  for (const Attribute& a : rootAttributes) {
    out_ += " " + std::string(a.first) + "=\"" + XmlText(a.second) + "\"";
  }
  out_ += ">\n";
  open_.push_back("svg");
}

// Leaves the tag unterminated, so that the caller can end it as an open, an empty or a text
// element.
void SvgWriter::StartTag(std::string_view tag, Attributes attributes) {
  out_.append(open_.size() * 1, ' ');
  out_ += "<";
  out_ += tag;
  for (const Attribute& a : attributes) {
    out_ += " ";
    out_ += a.first;
    out_ += "=\"" + XmlText(a.second) + "\"";
  }
}

void SvgWriter::Open(std::string_view tag, Attributes attributes) {
  StartTag(tag, attributes);
  out_ += ">\n";
  // Pushed only after the start tag is written, because the stack's size sets that tag's
  // indentation.
  open_.emplace_back(tag);
}

void SvgWriter::Close() {
  // Close can end the root element too; after that, a further call does nothing.
  if (open_.empty()) return;
  out_.append((open_.size() - 1) * 1, ' ');
  out_ += "</" + open_.back() + ">\n";
  open_.pop_back();
}

void SvgWriter::Empty(std::string_view tag, Attributes attributes) {
  StartTag(tag, attributes);
  out_ += "/>\n";
}

void SvgWriter::Text(std::string_view tag, Attributes attributes,
                     std::string_view text) {
  StartTag(tag, attributes);
  // No line break or indentation goes between the tags, since it would become part of the text.
  out_ += ">" + XmlText(text) + "</" + std::string(tag) + ">\n";
}

std::string SvgWriter::Finish() {
  while (!open_.empty()) Close();
  return std::move(out_);
}

}  // namespace qv::plot
