#include "crash/linux/signal_exception.h"

#include "crash/exception_names.h"
#include "crash/linux/memory_map.h"

#if !defined(__x86_64__)
#error "Fatal signals are described for x86-64 only"
#endif

namespace qv {

namespace {

constexpr long long kTrapGeneralProtection = 13;
constexpr long long kTrapPageFault = 14;
// Page-fault error code bits.
constexpr long long kFaultWrite = 1 << 1;
constexpr long long kFaultInstructionFetch = 1 << 4;

// How far below the lowest byte of a stack a fault still counts as running
// into its guard: the kernel keeps 256 pages free below a growing stack,
// thread stacks have a guard of a page or a few.
constexpr std::uintptr_t kStackGuardReach = 256 * 4096;

// The access kinds of the system's record.
constexpr std::uintptr_t kAccessRead = 0;
constexpr std::uintptr_t kAccessWrite = 1;
constexpr std::uintptr_t kAccessExecute = 8;

void CopyRegisters(const ucontext_t& context, ProcessorContext* registers) {
  const greg_t* r = context.uc_mcontext.gregs;
  registers->contextFlags = kContextInteger | kContextControl | kContextSegments;
  registers->rax = r[REG_RAX];
  registers->rbx = r[REG_RBX];
  registers->rcx = r[REG_RCX];
  registers->rdx = r[REG_RDX];
  registers->rdi = r[REG_RDI];
  registers->rsi = r[REG_RSI];
  registers->r8 = r[REG_R8];
  registers->r9 = r[REG_R9];
  registers->r10 = r[REG_R10];
  registers->r11 = r[REG_R11];
  registers->r12 = r[REG_R12];
  registers->r13 = r[REG_R13];
  registers->r14 = r[REG_R14];
  registers->r15 = r[REG_R15];
  registers->rbp = r[REG_RBP];
  registers->rip = r[REG_RIP];
  registers->rsp = r[REG_RSP];
  registers->eflags = static_cast<std::uint32_t>(r[REG_EFL]);
  // cs, gs, fs and ss, 16 bits each from the lowest.
  const auto segments = static_cast<std::uint64_t>(r[REG_CSGSFS]);
  registers->segCs = segments & 0xFFFF;
  registers->segGs = (segments >> 16) & 0xFFFF;
  registers->segFs = (segments >> 32) & 0xFFFF;
  registers->segSs = (segments >> 48) & 0xFFFF;
}

bool LiesInStackGuard(std::uintptr_t fault, std::uintptr_t stackPointer) {
  MemoryArea stack;
  if (!FindWritableAreaAbove(stackPointer, &stack)) return false;
  const std::uintptr_t guardStart =
      stack.start > kStackGuardReach ? stack.start - kStackGuardReach : 0;
  return fault < stack.start && fault >= guardStart &&
         stackPointer >= guardStart;
}

// The access kind and address of a memory fault, as the system's record
// carries them.
void SetAccess(const siginfo_t& info, const ucontext_t& context,
               ExceptionRecord* record) {
  const greg_t* r = context.uc_mcontext.gregs;
  std::uintptr_t kind = kAccessRead;
  auto address = reinterpret_cast<std::uintptr_t>(info.si_addr);
  if (r[REG_TRAPNO] == kTrapPageFault) {
    if ((r[REG_ERR] & kFaultInstructionFetch) != 0) {
      kind = kAccessExecute;
    } else if ((r[REG_ERR] & kFaultWrite) != 0) {
      kind = kAccessWrite;
    }
  } else if (r[REG_TRAPNO] == kTrapGeneralProtection) {
    // A protection fault names no address; the system reports all ones.
    address = ~std::uintptr_t{0};
  }
  record->numberParameters = 2;
  record->exceptionInformation[0] = kind;
  record->exceptionInformation[1] = address;
}

std::uint32_t FloatingPointCode(int code) {
  switch (code) {
    case FPE_INTOVF:
      return kExceptionIntOverflow;
    case FPE_FLTDIV:
      return kExceptionFltDivideByZero;
    case FPE_FLTOVF:
      return kExceptionFltOverflow;
    case FPE_FLTUND:
      return kExceptionFltUnderflow;
    case FPE_FLTRES:
      return kExceptionFltInexactResult;
    case FPE_FLTINV:
      return kExceptionFltInvalidOperation;
    case FPE_FLTSUB:
      return kExceptionArrayBoundsExceeded;
    default:  // FPE_INTDIV, and a SIGFPE sent by a process
      return kExceptionIntDivideByZero;
  }
}

}  // namespace

void DescribeSignal(int signal, const siginfo_t& info,
                    const ucontext_t& context, ExceptionRecord* record,
                    ProcessorContext* registers) {
  CopyRegisters(context, registers);
  record->exceptionFlags = 0;
  record->exceptionAddress = registers->rip;
  record->numberParameters = 0;
  // A signal that another process sent carries no fault to describe.
  const bool fromKernel = info.si_code > 0;

  switch (signal) {
    case SIGSEGV:
      record->exceptionCode =
          fromKernel && LiesInStackGuard(
                            reinterpret_cast<std::uintptr_t>(info.si_addr),
                            registers->rsp)
              ? kExceptionStackOverflow
              : kExceptionAccessViolation;
      if (fromKernel) SetAccess(info, context, record);
      break;
    case SIGBUS:
      if (info.si_code == BUS_ADRALN) {
        record->exceptionCode = kExceptionDatatypeMisalignment;
      } else {
        record->exceptionCode = kExceptionInPageError;
        if (fromKernel) SetAccess(info, context, record);
      }
      break;
    case SIGFPE:
      record->exceptionCode = FloatingPointCode(info.si_code);
      break;
    case SIGILL:
      record->exceptionCode =
          info.si_code == ILL_PRVOPC || info.si_code == ILL_PRVREG
              ? kExceptionPrivInstruction
              : kExceptionIllegalInstruction;
      break;
    default:  // SIGTRAP; int3 arrives as SI_KERNEL, not TRAP_BRKPT
      record->exceptionCode = info.si_code == TRAP_TRACE
                                  ? kExceptionSingleStep
                                  : kExceptionBreakpoint;
      break;
  }
}

}  // namespace qv
