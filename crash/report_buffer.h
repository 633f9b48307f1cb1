// The crash report under construction: a fixed text area that lives on the
// faulting thread's stack, filled one whole line at a time.
#pragma once

#include "crash/report_format.h"

namespace qv {

inline constexpr int kReportCapacity = 4096;
// The most one line may need, its terminating zero included.
inline constexpr int kReportLineScratch = 1024;

struct ReportBuffer {
  // UTF-8, always zero-terminated; every line ends with CR LF.
  char text[kReportCapacity] = {};
  int length = 0;  // characters of text, the terminating zero not counted
  int capacity = kReportCapacity;
};

// Appends one line formatted from `format` and its values (the conversions
// of FormatReportText) followed by CR LF. A line that cannot be formatted,
// is empty, needs more than kReportLineScratch - 1 characters, or would take
// the text beyond capacity - 2 characters is dropped whole: the report stays
// as it was, and later, shorter lines may still fit.
void AppendReportLine(ReportBuffer& report, const char* format, ...)
    QV_REPORT_FORMAT(2, 3);

}  // namespace qv
