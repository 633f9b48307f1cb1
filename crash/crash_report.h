// The text of the crash report: the program version, the exception record,
// the registers and a raw stack trace, built in a ReportBuffer without the
// heap. Addresses only; no symbols are looked up.
#pragma once

#include "crash/exception_record.h"
#include "crash/report_buffer.h"

namespace qv {

// The whole report: the header with `versionText`, LogException, and the
// closing line of hyphens.
void BuildCrashReport(ReportBuffer& report, const char* versionText,
                      const ExceptionPointers* pointers);

// Everything from the line with this function's own address to the end of
// the stack trace. `pointers` may be null.
void LogException(ReportBuffer& report, const ExceptionPointers* pointers);

// The register section; only its heading when `context` is null.
void LogRegisters(ReportBuffer& report, const ProcessorContext* context);

// The stack section; only its headings when `context` is null. The walk
// works on its own copy of the registers.
void LogStackTrace(ReportBuffer& report, const ProcessorContext* context);

}  // namespace qv
