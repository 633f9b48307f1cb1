// A small writer of SVG documents: elements with attributes and text, every
// text escaped for XML and cleaned of what XML cannot carry.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::plot {

// `text` made safe inside an XML element or attribute: the five special
// characters as entities, control characters and bytes that are not UTF-8
// replaced by U+FFFD.
std::string XmlText(std::string_view text);

// A coordinate or length: up to two decimals, no trailing zeros. Not finite
// values print as "nan" or "inf", which the tests look for.
std::string SvgNumber(double value);

using Attribute = std::pair<std::string_view, std::string>;
using Attributes = std::initializer_list<Attribute>;

class SvgWriter {
 public:
  // Starts the document: the XML declaration and the open <svg> element of
  // `width` x `height` user units, with `rootAttributes` on it.
  SvgWriter(double width, double height, Attributes rootAttributes);

  void Open(std::string_view tag, Attributes attributes = {});
  void Close();
  // An element without content.
  void Empty(std::string_view tag, Attributes attributes);
  // An element holding `text` only.
  void Text(std::string_view tag, Attributes attributes, std::string_view text);
  // Closes every open element and hands the document over.
  std::string Finish();

 private:
  void StartTag(std::string_view tag, Attributes attributes);

  std::string out_;
  std::vector<std::string> open_;
};

}  // namespace qv::plot
