// The Linux counterpart of the system's exception record: which structured
// exception a fatal signal stands for, and the registers it interrupted.
#pragma once

#include <signal.h>
#include <ucontext.h>

#include "crash/exception_record.h"

namespace qv {

// Fills *record and *registers from what the kernel hands the handler of
// `signal`. Async-signal-safe.
void DescribeSignal(int signal, const siginfo_t& info,
                    const ucontext_t& context, ExceptionRecord* record,
                    ProcessorContext* registers);

}  // namespace qv
