// Runs an estimation on a worker thread and prints its progress log to a
// terminal as the worker appends it.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "estimate/estimation_context.h"
#include "estimate/estimation_run.h"

namespace qv::cli {

// The log's CR LF line ends as LF: stdio adds the CR back where the terminal
// wants one.
std::string TerminalText(const std::string& logText);

// Runs the estimation on `context`'s m_selectedDrive on a worker thread,
// prints every pending text to `out` on each notice, and returns when the
// worker has posted its end of run and finished.
void RunWithLiveLog(EstimationContext& context, RunRecord& record,
                    std::FILE* out);

// The same for any run that ends by posting its end of run: `run` is called
// on the worker thread.
void RunWorkerWithLiveLog(EstimationContext& context,
                          const std::function<void()>& run, std::FILE* out);

// The same with the printing of each notice's pending text (possibly empty)
// left to `print`, on the calling thread.
void RunWorkerWithLiveLog(EstimationContext& context,
                          const std::function<void()>& run,
                          const std::function<void(const std::string&)>& print);

}  // namespace qv::cli
