/*
 * Turns an exception record and a register snapshot into report text, appended line by line to a
 * ReportBuffer that the caller owns. BuildCrashReport frames the body with a header and a closing
 * rule, and LogException fills it in a fixed order: exception code, flags and address, registers,
 * then stack. Missing input shortens the report: a null pointer or record ends the body early,
 * while a null context leaves the section headings. The stack part hands the buffer to WalkStack
 * as opaque state, and AppendFrameLine gets it back once for a frame.
 */
#include "crash/crash_report.h"

#include <cinttypes>

#include "crash/exception_names.h"
#include "crash/stack_walk.h"

// Addresses take the processor's width: "%08X" on x86, at least eight digits
// of the whole value on x86-64.
#define QV_ADDRESS "%08" PRIXPTR
// Lower-case digits, unlike QV_ADDRESS. Eight is a minimum width, so 0x1234 prints as 00001234 and
// a twelve-digit x86-64 value prints whole, wider than its column heading.
#define QV_WORD "%08" PRIxPTR

namespace qv {

namespace {

// Compares against the whole mask, since a group may consist of several bits: testing for a
// nonzero result would accept a context that shares just one of them and print registers that were
// not captured.
bool HasGroup(const ProcessorContext& context, std::uint32_t group) {
  return (context.contextFlags & group) == group;
}

// The state must be the ReportBuffer passed to WalkStack, as the cast is unchecked. A zero program
// counter returns false with no line written; a zero return address still gets its line first, so
// the outermost frame appears in the report.
bool AppendFrameLine(const StackFrameLine& frame, void* state) {
  if (frame.programCounter == 0) return false;
  AppendReportLine(*static_cast<ReportBuffer*>(state),
                   QV_WORD " " QV_WORD " " QV_WORD " " QV_WORD " " QV_WORD
                           " " QV_WORD,
                   frame.framePointer, frame.returnAddress, frame.params[0],
                   frame.params[1], frame.params[2], frame.params[3]);
  return frame.returnAddress != 0;
}

}  // namespace

void BuildCrashReport(ReportBuffer& report, const char* versionText,
                      const ExceptionPointers* pointers) {
  // The version is padded on the left to five characters, so "1.2" gains two spaces; a longer one
  // is printed in full.
  AppendReportLine(report,
                   "=↓=== Quenvarix Version %5s 例外レポート =========",
                   versionText);
  LogException(report, pointers);
  AppendReportLine(report,
                   "-----------------------------------------------------");
}

void LogException(ReportBuffer& report, const ExceptionPointers* pointers) {
  // Subtracting this address from a code address in the same module gives a distance that does not
  // depend on where the module was loaded.
  AppendReportLine(report, "LogException @ " QV_ADDRESS,
                   reinterpret_cast<std::uintptr_t>(&LogException));
  if (pointers == nullptr) {
    AppendReportLine(report, "LPEXCEPTION_POINTERS == NULL");
    return;
  }
  const ExceptionRecord* record = pointers->exceptionRecord;
  if (record == nullptr) {
    AppendReportLine(report, "PEXCEPTION_RECORD == NULL");
    return;
  }
  AppendReportLine(report, "ExceptionCode = %08X (%s)", record->exceptionCode,
                   ExceptionCodeName(record->exceptionCode));

  // The longest text just fits: 14 characters of " reading from ", 16 digits and the terminator
  // make 31. It stays empty for other exceptions and for access kinds besides 0 and 1, so the line
  // below then ends after the address.
  char detail[32] = "";
  // The parameter count is checked before the two elements are read; with fewer than two, they
  // need not hold a kind and an address.
  if (record->exceptionCode == kExceptionAccessViolation &&
      record->numberParameters >= 2) {
    const std::uintptr_t kind = record->exceptionInformation[0];
    const std::uintptr_t address = record->exceptionInformation[1];
    if (kind == 0) {
      FormatReportText(detail, sizeof detail, " reading from " QV_ADDRESS,
                       address);
    } else if (kind == 1) {
      FormatReportText(detail, sizeof detail, " writing to " QV_ADDRESS,
                       address);
    }
  }
  AppendReportLine(report, "Flags = %08X, Address = " QV_ADDRESS "%s",
                   record->exceptionFlags, record->exceptionAddress, detail);

  LogRegisters(report, pointers->contextRecord);
  LogStackTrace(report, pointers->contextRecord);
}

void LogRegisters(ReportBuffer& report, const ProcessorContext* context) {
  AppendReportLine(report, "-CPU Registers-");
  if (context == nullptr) return;
#if defined(__i386__)
  if (HasGroup(*context, kContextInteger)) {
    AppendReportLine(
        report, "EAX=%08X, EBX=%08X, ECX=%08X, EDX=%08X, EDI=%08X, ESI=%08X",
        context->eax, context->ebx, context->ecx, context->edx, context->edi,
        context->esi);
  }
  if (HasGroup(*context, kContextControl)) {
    AppendReportLine(
        report,
        "EBP=%08X, EIP=%08X, ECS=%08X, EFLAG=%08X, ESP=%08X, ESS=%08X",
        context->ebp, context->eip, context->segCs, context->eflags,
        context->esp, context->segSs);
  }
  if (HasGroup(*context, kContextSegments)) {
    AppendReportLine(report, "EGS=%08X, EFS=%08X, EES=%08X, EDS=%08X",
                     context->segGs, context->segFs, context->segEs,
                     context->segDs);
  }
#else
  if (HasGroup(*context, kContextInteger)) {
    AppendReportLine(report,
                     "RAX=%016" PRIX64 ", RBX=%016" PRIX64 ", RCX=%016" PRIX64
                     ", RDX=%016" PRIX64 ", RDI=%016" PRIX64
                     ", RSI=%016" PRIX64,
                     context->rax, context->rbx, context->rcx, context->rdx,
                     context->rdi, context->rsi);
    AppendReportLine(report,
                     "R8=%016" PRIX64 ", R9=%016" PRIX64 ", R10=%016" PRIX64
                     ", R11=%016" PRIX64 ", R12=%016" PRIX64
                     ", R13=%016" PRIX64 ", R14=%016" PRIX64
                     ", R15=%016" PRIX64,
                     context->r8, context->r9, context->r10, context->r11,
                     context->r12, context->r13, context->r14, context->r15);
  }
  if (HasGroup(*context, kContextControl)) {
    AppendReportLine(report,
                     "RBP=%016" PRIX64 ", RIP=%016" PRIX64
                     ", CS=%04X, RFLAGS=%08X, RSP=%016" PRIX64 ", SS=%04X",
                     context->rbp, context->rip, context->segCs,
                     context->eflags, context->rsp, context->segSs);
  }
  // CS and SS are printed with the control group above, so they appear even when this group is
  // absent.
  if (HasGroup(*context, kContextSegments)) {
    AppendReportLine(report, "GS=%04X, FS=%04X", context->segGs,
                     context->segFs);
  }
#endif
}

void LogStackTrace(ReportBuffer& report, const ProcessorContext* context) {
  AppendReportLine(report, "-StackBackTrace-");
  AppendReportLine(report,
                   "FramePtr ReturnAd Param#1  Param#2  Param#3  Param#4");
  if (context == nullptr) return;
  WalkStack(*context, AppendFrameLine, &report);
}

}  // namespace qv
