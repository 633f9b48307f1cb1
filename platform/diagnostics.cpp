/*
 * Routes formatted diagnostics to the calling thread's innermost HeldDiagnostics or, without one,
 * to the chosen stream. Each holder remembers the one before it and puts it back when destroyed,
 * so holders must end in reverse order on the thread that made them.
 */
#include "platform/diagnostics.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace qv {

namespace {

std::atomic<std::FILE*> g_stream{nullptr};
thread_local HeldDiagnostics* t_held = nullptr;

}  // namespace

void PrintDiagnostic(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  if (t_held != nullptr) {
    std::va_list size;
    // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
    // real formatting.
    va_copy(size, args);
    const int length = std::vsnprintf(nullptr, 0, format, size);
    va_end(size);
    if (length > 0) {
      std::string& text = t_held->text_;
      const std::size_t start = text.size();
      text.resize(start + static_cast<std::size_t>(length) + 1);
      std::vsnprintf(text.data() + start, static_cast<std::size_t>(length) + 1,
                     format, args);
      text.resize(start + static_cast<std::size_t>(length));
    }
    va_end(args);
    return;
  }
  std::FILE* stream = g_stream.load();
  if (stream == nullptr) stream = stdout;
  std::vfprintf(stream, format, args);
  va_end(args);
  std::fflush(stream);
}

HeldDiagnostics::HeldDiagnostics() : outer_(t_held) { t_held = this; }

HeldDiagnostics::~HeldDiagnostics() { t_held = outer_; }

void SendDiagnosticsTo(std::FILE* stream) { g_stream.store(stream); }

}  // namespace qv
