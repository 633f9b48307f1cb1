#include "tools/man_page/usage_to_man.h"

#include <cctype>
#include <vector>

namespace qv::man {

namespace {

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

std::size_t Indent(const std::string& line) {
  return line.find_first_not_of(' ') == std::string::npos
             ? line.size()
             : line.find_first_not_of(' ');
}

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Text safe for roff: backslashes and minus signs escaped, and no line that
// starts with a control character.
std::string Roff(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out.push_back(c);
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// "--drive N" as the option in bold and its argument in italics.
std::string OptionTag(const std::string& optionText) {
  const std::size_t space = optionText.find(' ');
  if (space == std::string::npos) return "\\fB" + Roff(optionText) + "\\fR";
  return "\\fB" + Roff(optionText.substr(0, space)) + "\\fR \\fI" +
         Roff(Trim(optionText.substr(space + 1))) + "\\fR";
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// "Exit status": one or two words, capitalised, letters only.
bool IsHeading(const std::string& text) {
  if (text.empty() || !std::isupper(static_cast<unsigned char>(text[0]))) {
    return false;
  }
  int spaces = 0;
  for (const char c : text) {
    if (c == ' ') {
      ++spaces;
    } else if (!std::isalpha(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return spaces <= 1;
}

bool IsOptionLine(const std::string& line) {
  const std::size_t indent = Indent(line);
  return indent > 0 && indent < line.size() && line[indent] == '-';
}

}  // namespace

std::string ManPageFromUsage(const ManPageHead& head, std::string_view usage) {
  const std::vector<std::string> lines = Lines(usage);
  const std::string prefix = "usage: " + head.name;
  if (lines.empty() || lines[0].rfind(prefix, 0) != 0) return "";

  std::size_t at = 0;
  // Continuation lines of the usage stand under its text, deeper than the
  // options.
  std::string synopsis = lines[at++].substr(prefix.size());
  while (at < lines.size() && Indent(lines[at]) >= std::string("usage: ").size()) {
    synopsis += " " + Trim(lines[at++]);
  }

  std::string description;
  while (at < lines.size() && !IsOptionLine(lines[at])) {
    const std::string text = Trim(lines[at++]);
    description += text.empty() ? ".PP\n" : Roff(text) + "\n";
  }

  std::string options;
  std::size_t optionIndent = 0;
  for (; at < lines.size(); ++at) {
    const std::string& line = lines[at];
    if (IsOptionLine(line) && (optionIndent == 0 || Indent(line) == optionIndent)) {
      optionIndent = Indent(line);
      // The option and its argument, then two or more spaces, then the text.
      const std::size_t gap = line.find("  ", optionIndent);
      const std::string optionText = line.substr(optionIndent, gap - optionIndent);
      options += ".TP\n" + OptionTag(optionText) + "\n";
      if (gap != std::string::npos) options += Roff(Trim(line.substr(gap))) + "\n";
    } else if (optionIndent > 0 && Indent(line) > optionIndent) {
      options += Roff(Trim(line)) + "\n";
    } else {
      break;
    }
  }
  if (options.empty()) return "";

  // After the options: a line that opens with "Heading: " starts that
  // section, and lines before any heading make a NOTES section.
  std::string closing;
  for (; at < lines.size(); ++at) {
    std::string text = Trim(lines[at]);
    const std::size_t colon = text.find(": ");
    if (IsHeading(text.substr(0, colon == std::string::npos ? 0 : colon))) {
      closing += ".SH " + Upper(text.substr(0, colon)) + "\n";
      text = text.substr(colon + 2);
    } else if (closing.empty()) {
      closing += ".SH NOTES\n";
    }
    closing += Roff(text) + "\n";
  }

  std::string page = ".TH " + Roff(Upper(head.name)) + " 1 \"\" \"" +
                     Roff(head.source) + "\" \"User Commands\"\n";
  page += ".nh\n";  // option names are never hyphenated
  page += ".SH NAME\n" + Roff(head.name) + " \\- " + Roff(head.summary) + "\n";
  page += ".SH SYNOPSIS\n.B " + Roff(head.name) + "\n" + Roff(Trim(synopsis)) + "\n";
  page += ".SH DESCRIPTION\n" + description;
  page += ".SH OPTIONS\n" + options;
  return page + closing;
}

}  // namespace qv::man
