/*
 * Starts the crash child with its standard error on a pipe, reads until the pipe ends and then
 * collects the exit status. Reading comes before waiting, because a child blocked on a full pipe
 * would never end. A child that could not be started leaves `started` false.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "tests/crash/child_process.h"

extern char** environ;

namespace qv {

namespace {

std::string ChildPath() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
  if (length <= 0) return "qv_crash_child";
  std::string path(self, static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1) + "qv_crash_child";
}

}  // namespace

ChildOutcome RunCrashChild(const char* kind) {
  ChildOutcome outcome;
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return outcome;

  std::string path = ChildPath();
  std::string argument = kind;
  char* arguments[] = {path.data(), argument.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made for standard error does not inherit close-on-exec, so it is the one pipe end the
  // child keeps.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
  pid_t child = 0;
  const int error = posix_spawn(&child, path.c_str(), &actions, nullptr,
                                arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's own write end must go, or the read loop would never see the end of the pipe.
  close(pipeEnds[1]);
  if (error != 0) {
    close(pipeEnds[0]);
    return outcome;
  }
  outcome.started = true;

  char chunk[1024];
  for (;;) {
    const ssize_t got = read(pipeEnds[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    outcome.errorOutput.append(chunk, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);

  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) outcome.endSignal = WTERMSIG(status);
  if (WIFEXITED(status)) {
    outcome.exitCode = static_cast<std::uint32_t>(WEXITSTATUS(status));
  }
  return outcome;
}

}  // namespace qv
