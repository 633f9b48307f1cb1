/*
 * Formats the drives of a context as numbered lines, counting from 1 and adding the device path in
 * brackets where one is known.
 */
#include "ui/cli/drive_list.h"

#include <cstdio>

#include "platform/display_text.h"

namespace qv::cli {

std::string DriveListText(const EstimationContext& context,
                          const std::vector<std::string>& paths) {
  std::string text;
  for (int i = 0; i < context.m_driveCount; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d", i + 1);
    text += number;
    // The list may be shorter than the drive count, so the index is checked first.
    if (static_cast<std::size_t>(i) < paths.size() && !paths[i].empty()) {
      text += " (" + DisplayText(paths[i]) + ")";
    }
    text += " : ";
    text += context.m_driveNames[i];
    text += '\n';
  }
  return text;
}

}  // namespace qv::cli
