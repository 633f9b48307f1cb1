// Splits a crash report into its lines for the tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The lines of `text`, each without its CR LF. Text after the last CR LF
// comes back as one more line marked "[no CR LF] ", so that a test comparing
// lines sees it.
inline std::vector<std::string> ReportLines(std::string_view text) {
  std::vector<std::string> lines;
  for (;;) {
    const std::size_t end = text.find("\r\n");
    if (end == std::string_view::npos) break;
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  if (!text.empty()) lines.push_back("[no CR LF] " + std::string(text));
  return lines;
}

}  // namespace qv
