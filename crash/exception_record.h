// What the crash report is built from: the exception record and the
// processor state of the faulting thread, in our own plain records. The
// Windows filter copies them from the system's EXCEPTION_POINTERS; the Linux
// signal handler fills them from the signal's information and context.
#pragma once

#include <cstdint>

namespace qv {

inline constexpr int kExceptionMaximumParameters = 15;

struct ExceptionRecord {
  std::uint32_t exceptionCode = 0;
  std::uint32_t exceptionFlags = 0;
  std::uintptr_t exceptionAddress = 0;
  std::uint32_t numberParameters = 0;
  // For an access violation: [0] 0 read, 1 write, 8 execute; [1] the address.
  std::uintptr_t exceptionInformation[kExceptionMaximumParameters] = {};
};

// The processor state, in the order of the report's register lines.
// contextFlags says which groups hold values; each group's flag includes the
// processor's own bit, as in the system's records.
#if defined(__i386__)

inline constexpr std::uint32_t kContextControl = 0x00010001;
inline constexpr std::uint32_t kContextInteger = 0x00010002;
inline constexpr std::uint32_t kContextSegments = 0x00010004;

struct ProcessorContext {
  std::uint32_t contextFlags = 0;
  // kContextInteger
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, edi = 0, esi = 0;
  // kContextControl
  std::uint32_t ebp = 0, eip = 0, segCs = 0, eflags = 0, esp = 0, segSs = 0;
  // kContextSegments
  std::uint32_t segGs = 0, segFs = 0, segEs = 0, segDs = 0;
};

#elif defined(__x86_64__)

inline constexpr std::uint32_t kContextControl = 0x00100001;
inline constexpr std::uint32_t kContextInteger = 0x00100002;
inline constexpr std::uint32_t kContextSegments = 0x00100004;

struct ProcessorContext {
  std::uint32_t contextFlags = 0;
  // kContextInteger
  std::uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rdi = 0, rsi = 0;
  std::uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0;
  std::uint64_t r12 = 0, r13 = 0, r14 = 0, r15 = 0;
  // kContextControl
  std::uint64_t rbp = 0, rip = 0;
  std::uint32_t segCs = 0, eflags = 0;
  std::uint64_t rsp = 0;
  std::uint32_t segSs = 0;
  // kContextSegments
  std::uint32_t segGs = 0, segFs = 0;
};

#else
#error "The crash report knows the registers of x86 and x86-64 only"
#endif

// Either pointer may be null; the report then says so.
struct ExceptionPointers {
  const ExceptionRecord* exceptionRecord = nullptr;
  const ProcessorContext* contextRecord = nullptr;
};

}  // namespace qv
