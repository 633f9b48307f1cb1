/*
 * Starts the crash child with its standard error on a pipe, waits for it to end, and then reads
 * what the pipe holds and the exit code. A child still running after a minute is terminated with
 * code 1.
 */
#include <windows.h>

#include "tests/crash/child_process.h"

namespace qv {

namespace {

constexpr DWORD kChildTimeoutMs = 60000;

std::wstring ChildPath() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"qv_crash_child.exe";
}

}  // namespace

ChildOutcome RunCrashChild(const char* kind) {
  ChildOutcome outcome;
  SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  // Large enough for a whole report, so the child never waits for us.
  if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 1 << 16)) return outcome;
  // The child should inherit the write end alone.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  const std::wstring path = ChildPath();
  // A separate buffer, because CreateProcessW may write to the command line; the quotes keep a
  // path with spaces in one piece.
  std::wstring commandLine = L"\"" + path + L"\" ";
  for (const char* c = kind; *c != '\0'; ++c) commandLine += wchar_t(*c);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process = {};
  const bool created =
      CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                     0, nullptr, nullptr, &startup, &process);
  // While the parent held this end open, the last ReadFile below would wait forever.
  CloseHandle(writeEnd);
  if (!created) {
    CloseHandle(readEnd);
    return outcome;
  }
  outcome.started = true;

  if (WaitForSingleObject(process.hProcess, kChildTimeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    // TerminateProcess returns before the process is gone, so the exit code is settled only after
    // this wait.
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  char chunk[1024];
  DWORD got = 0;
  while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0) {
    outcome.errorOutput.append(chunk, got);
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  outcome.exitCode = exitCode;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(readEnd);
  return outcome;
}

}  // namespace qv
