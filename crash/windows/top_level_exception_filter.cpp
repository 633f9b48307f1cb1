#include "crash/windows/top_level_exception_filter.h"

#include "crash/crash_handler.h"
#include "crash/crash_report.h"
#include "crash/exception_dialog.h"
#include "platform/version.h"

#if !defined(__i386__)
#error "The Windows crash report is built for 32-bit x86"
#endif

namespace qv {

namespace {

constexpr ULONG kStackOverflowReserve = 64 * 1024;

void CopyRecord(const EXCEPTION_RECORD& from, ExceptionRecord* to) {
  to->exceptionCode = from.ExceptionCode;
  to->exceptionFlags = from.ExceptionFlags;
  to->exceptionAddress = reinterpret_cast<std::uintptr_t>(from.ExceptionAddress);
  to->numberParameters = from.NumberParameters;
  const DWORD count = from.NumberParameters < kExceptionMaximumParameters
                          ? from.NumberParameters
                          : kExceptionMaximumParameters;
  for (DWORD i = 0; i < count; ++i) {
    to->exceptionInformation[i] = from.ExceptionInformation[i];
  }
}

void CopyContext(const CONTEXT& from, ProcessorContext* to) {
  to->contextFlags = from.ContextFlags;
  to->eax = from.Eax;
  to->ebx = from.Ebx;
  to->ecx = from.Ecx;
  to->edx = from.Edx;
  to->edi = from.Edi;
  to->esi = from.Esi;
  to->ebp = from.Ebp;
  to->eip = from.Eip;
  to->segCs = from.SegCs;
  to->eflags = from.EFlags;
  to->esp = from.Esp;
  to->segSs = from.SegSs;
  to->segGs = from.SegGs;
  to->segFs = from.SegFs;
  to->segEs = from.SegEs;
  to->segDs = from.SegDs;
}

}  // namespace

LONG WINAPI TopLevelExceptionFilter(EXCEPTION_POINTERS* pointers) {
  ReportBuffer report;
  ExceptionRecord record;
  ProcessorContext context;
  ExceptionPointers copied;
  if (pointers != nullptr) {
    if (pointers->ExceptionRecord != nullptr) {
      CopyRecord(*pointers->ExceptionRecord, &record);
      copied.exceptionRecord = &record;
    }
    if (pointers->ContextRecord != nullptr) {
      CopyContext(*pointers->ContextRecord, &context);
      copied.contextRecord = &context;
    }
  }
  BuildCrashReport(report, GetVersionString(),
                   pointers != nullptr ? &copied : nullptr);
  ShowExceptionDialog(report.text);
  return EXCEPTION_EXECUTE_HANDLER;
}

void InstallCrashHandler() {
  // The first read takes the heap and the file system; done now, the filter
  // finds the text ready.
  GetVersionString();
  // After a stack overflow the filter runs on what is left of the stack; keep
  // enough there for the report, the stack walk and the dialog.
  ULONG reserve = kStackOverflowReserve;
  SetThreadStackGuarantee(&reserve);
  SetUnhandledExceptionFilter(TopLevelExceptionFilter);
}

}  // namespace qv
