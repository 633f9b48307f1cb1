// Where the drive and probe code print their diagnostics: standard output,
// which the dialog does not show, unless a program that gives standard
// output to a result of its own sends them elsewhere.
#pragma once

#include <cstdio>
#include <string>

namespace qv {

// printf into the diagnostic stream, flushed at once. The text is printed
// as given: no line end is added.
[[gnu::format(printf, 1, 2)]] void PrintDiagnostic(const char* format, ...);

// Sends later diagnostics to `stream` (not owned); null returns them to
// standard output. Call it before any worker thread starts.
void SendDiagnosticsTo(std::FILE* stream);

// While one lives, the diagnostics of the thread that made it are kept in
// it instead of printed, for the caller to print where they belong; the
// innermost one keeps them.
class HeldDiagnostics {
 public:
  HeldDiagnostics();
  ~HeldDiagnostics();
  HeldDiagnostics(const HeldDiagnostics&) = delete;
  HeldDiagnostics& operator=(const HeldDiagnostics&) = delete;

  const std::string& text() const { return text_; }

 private:
  friend void PrintDiagnostic(const char* format, ...);
  std::string text_;
  HeldDiagnostics* outer_;
};

}  // namespace qv
