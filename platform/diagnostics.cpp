#include "platform/diagnostics.h"

#include <atomic>
#include <cstdarg>

namespace qv {

namespace {

std::atomic<std::FILE*> g_stream{nullptr};

}  // namespace

void PrintDiagnostic(const char* format, ...) {
  std::FILE* stream = g_stream.load();
  if (stream == nullptr) stream = stdout;
  std::va_list args;
  va_start(args, format);
  std::vfprintf(stream, format, args);
  va_end(args);
  std::fflush(stream);
}

void SendDiagnosticsTo(std::FILE* stream) { g_stream.store(stream); }

}  // namespace qv
