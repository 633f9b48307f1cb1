#include "crash/report_buffer.h"

namespace qv {

void AppendReportLine(ReportBuffer& report, const char* format, ...) {
  // A record changed from outside its contract must not make us write past
  // the text area.
  if (report.length < 0 || report.capacity > kReportCapacity) return;

  char line[kReportLineScratch];
  std::va_list values;
  va_start(values, format);
  const int n = VFormatReportText(line, sizeof line, format, values);
  va_end(values);
  if (n <= 0 || n > kReportLineScratch - 1) return;
  if (report.length + n + 4 > report.capacity) return;

  char* end = report.text + report.length;
  for (int i = 0; i < n; ++i) end[i] = line[i];
  end[n] = '\r';
  end[n + 1] = '\n';
  end[n + 2] = '\0';
  report.length += n + 2;
}

}  // namespace qv
