// printf-style formatting for the crash report that needs neither the heap,
// nor a locale, nor any lock: it runs inside a signal handler on Linux and in
// a process whose heap may be damaged on Windows.
#pragma once

#include <cstdarg>

// Lets the compiler check the format text against its values.
#if defined(__GNUC__) && !defined(__clang__)
#define QV_REPORT_FORMAT(formatIndex, firstValue) \
  __attribute__((format(gnu_printf, formatIndex, firstValue)))
#else
#define QV_REPORT_FORMAT(formatIndex, firstValue) \
  __attribute__((format(printf, formatIndex, firstValue)))
#endif

namespace qv {

// Formats as vsnprintf does, for the conversions the report uses: d, i, u,
// x, X, c, s and %%, with the flags '-' and '0', a decimal width and the
// length modifiers l and ll. Writes at most size - 1 characters and a
// terminating zero (nothing when size is 0) and returns the length the whole
// text needs, or -1 for any other conversion.
int VFormatReportText(char* out, int size, const char* format,
                      std::va_list values);
int FormatReportText(char* out, int size, const char* format, ...)
    QV_REPORT_FORMAT(3, 4);

}  // namespace qv
