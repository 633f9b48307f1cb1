// The image-help library's stack walk: x86 machine type, flat addresses,
// the library's own memory reader, and the symbol handler never
// initialised.
#include <windows.h>
// After windows.h, which it needs.
#include <dbghelp.h>

#include "crash/stack_walk.h"

namespace qv {

namespace {

// The system's record again, for the walker to read and update.
CONTEXT SystemContext(const ProcessorContext& from) {
  CONTEXT to = {};
  to.ContextFlags = from.contextFlags;
  to.Eax = from.eax;
  to.Ebx = from.ebx;
  to.Ecx = from.ecx;
  to.Edx = from.edx;
  to.Edi = from.edi;
  to.Esi = from.esi;
  to.Ebp = from.ebp;
  to.Eip = from.eip;
  to.SegCs = from.segCs;
  to.EFlags = from.eflags;
  to.Esp = from.esp;
  to.SegSs = from.segSs;
  to.SegGs = from.segGs;
  to.SegFs = from.segFs;
  to.SegEs = from.segEs;
  to.SegDs = from.segDs;
  return to;
}

}  // namespace

void WalkStack(const ProcessorContext& context, StackFrameVisitor visit,
               void* state) {
  CONTEXT system = SystemContext(context);
  STACKFRAME frame = {};
  frame.AddrPC.Offset = context.eip;
  frame.AddrPC.Mode = AddrModeFlat;
  frame.AddrFrame.Offset = context.ebp;
  frame.AddrFrame.Mode = AddrModeFlat;
  frame.AddrStack.Offset = context.esp;
  frame.AddrStack.Mode = AddrModeFlat;

  const HANDLE process = GetCurrentProcess();
  const HANDLE thread = GetCurrentThread();
  while (StackWalk(IMAGE_FILE_MACHINE_I386, process, thread, &frame, &system,
                   nullptr, SymFunctionTableAccess, SymGetModuleBase,
                   nullptr)) {
    StackFrameLine line;
    line.programCounter = frame.AddrPC.Offset;
    line.framePointer = frame.AddrFrame.Offset;
    line.returnAddress = frame.AddrReturn.Offset;
    for (int i = 0; i < 4; ++i) line.params[i] = frame.Params[i];
    if (!visit(line, state)) return;
  }
}

}  // namespace qv
