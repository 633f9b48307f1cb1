#include "ui/cli/drive_list.h"

#include <cstdio>

namespace qv::cli {

std::string DriveListText(const EstimationContext& context) {
  std::string text;
  for (int i = 0; i < context.m_driveCount; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d : ", i + 1);
    text += number;
    text += context.m_driveNames[i];
    text += '\n';
  }
  return text;
}

}  // namespace qv::cli
