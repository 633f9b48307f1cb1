/*
 * Implements the file system interface on POSIX calls: examining paths, reading input up to a
 * limit and replacing output files in one step. Output goes to a temporary file in the target's
 * directory, which Commit() renames over the target; until then the target is untouched. A global
 * slot table lists the temporary files so that a signal handler can remove them. A slot is taken
 * before its file is created and given up once the file is renamed, unlinked or could not be
 * created.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/file_system.h"

namespace qv {

namespace {

std::string ErrorText(int error) {
  switch (error) {
    case ENOENT:
      return "no such file or directory";
    case ENOTDIR:
      return "a part of the path is not a directory";
    case EACCES:
    case EPERM:
      return "permission denied";
    default:
      return std::strerror(error);
  }
}

FileId IdOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev),
          static_cast<std::uint64_t>(st.st_ino)};
}

PathKind KindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return PathKind::kRegular;
  if (S_ISDIR(st.st_mode)) return PathKind::kDirectory;
  if (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)) return PathKind::kDevice;
  return PathKind::kOther;
}

// The directory part of `path` ("." for a bare name) and the name after it.
void SplitPath(const std::string& path, std::string* directory,
               std::string* name) {
  // "/a" gives "/" and "a"; "dir/" gives "dir" and an empty name, which Inspect() does not accept
  // as a missing file.
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    *directory = ".";
    *name = path;
  } else {
    *directory = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
  }
}

// Temporary files that a terminating signal removes. The handler reads only
// paths whose slot is marked in use, written before the mark is set.
constexpr int kTemporarySlots = 8;
// Fixed storage, since a signal handler must not allocate or follow a string that is being
// changed.
char g_temporaryPaths[kTemporarySlots][PATH_MAX];
std::atomic<bool> g_temporaryInUse[kTemporarySlots];
constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void RemoveTemporariesAndDie(int signal) {
  for (int i = 0; i < kTemporarySlots; ++i) {
    if (g_temporaryInUse[i].load()) ::unlink(g_temporaryPaths[i]);
  }
  // The default action is restored before the signal is raised again. The signal stays blocked
  // while the handler runs, so it takes effect on return and the process ends with the status of
  // that signal.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Once: each terminating signal that is not ignored removes the temporary
// files before it ends the process as it would have.
void InstallRemovalOnSignals() {
  static const bool installed = [] {
    for (const int signal : kTerminatingSignals) {
      struct sigaction previous {};
      if (::sigaction(signal, nullptr, &previous) != 0) continue;
      if (previous.sa_handler != SIG_DFL) continue;  // ignored or taken
      struct sigaction action {};
      action.sa_handler = RemoveTemporariesAndDie;
      // Blocks other signals during the handler so that a second one cannot cut the removal short.
      sigfillset(&action.sa_mask);
      ::sigaction(signal, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

int TakeSlot(const std::string& path) {
  // Equal is refused too, as the copy needs room for the NUL.
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kTemporarySlots; ++i) {
    if (g_temporaryInUse[i].load()) continue;
    std::memcpy(g_temporaryPaths[i], path.c_str(), path.size() + 1);
    g_temporaryInUse[i].store(true);
    return i;
  }
  return -1;
}

// An output file in the making. error_ keeps the first failure, after which writes do nothing and
// Commit() reports it. A slot_ of 0 or more means that the temporary file still has to be removed;
// destruction without a successful Commit() discards it.
class LinuxPendingFile : public PendingFile {
 public:
  LinuxPendingFile(int fd, int slot, std::string temporary, std::string target)
      : fd_(fd), slot_(slot), temporary_(std::move(temporary)),
        target_(std::move(target)) {}

  ~LinuxPendingFile() override { Discard(); }

  void Write(std::string_view bytes) override {
    while (error_ == 0 && !bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      // A write that returns 0 is turned into EIO, or the loop could run for ever.
      if (n <= 0) {
        error_ = n < 0 ? errno : EIO;
        break;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  bool Commit(std::string* error) override {
    // The data goes to disk before the rename, so that a crash does not leave the target's name on
    // a file with missing contents.
    if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    // Dropped even if close() failed, so that Discard() does not close the same number again.
    fd_ = -1;
    if (error_ == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
      error_ = errno;
    }
    if (error_ != 0) {
      *error = ErrorText(error_);
      Discard();
      return false;
    }
    Release();
    SyncDirectory();
    return true;
  }

 private:
  void Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Unlinked before the slot is released, so a signal arriving in between still finds the path
    // listed.
    if (slot_ >= 0) ::unlink(temporary_.c_str());
    Release();
  }

  void Release() {
    if (slot_ >= 0) g_temporaryInUse[slot_].store(false);
    slot_ = -1;
  }

  // The rename itself reaches the disk with its directory.
  void SyncDirectory() {
    std::string directory, name;
    SplitPath(target_, &directory, &name);
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the target is already replaced, so a failure here is not reported.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
  }

  int fd_;
  int slot_;
  std::string temporary_;
  std::string target_;
  int error_ = 0;
};

class LinuxFileSystem : public FileSystem {
 public:
  PathFacts Inspect(const std::string& path) override {
    PathFacts facts;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
      facts.kind = KindOf(st);
      facts.id = IdOf(st);
      return facts;
    }
    // Saved at once because the calls below can change errno.
    const int error = errno;
    std::string directory;
    SplitPath(path, &directory, &facts.name);
    // stat() gives ENOENT for a dangling link as well, so this test must come before the one for a
    // missing file.
    if (error == ENOENT && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      facts.problem = "is a symbolic link to a file that does not exist";
      return facts;
    }
    if (error == ENOENT && !facts.name.empty() &&
        ::stat(directory.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      facts.kind = PathKind::kMissing;
      // A missing file has no id of its own; the directory's id together with facts.name stands
      // for it.
      facts.id = IdOf(st);
      return facts;
    }
    facts.problem = ErrorText(error);
    return facts;
  }

  PathFacts InspectStandardOutput() override {
    PathFacts facts;
    struct stat st;
    if (::fstat(STDOUT_FILENO, &st) == 0) {
      facts.kind = KindOf(st);
      facts.id = IdOf(st);
    } else {
      facts.problem = ErrorText(errno);
    }
    return facts;
  }

  bool ReadBounded(const std::string& path, std::size_t limit,
                   std::string* text, FileId* id, std::string* error) override {
    // Not blocking keeps a FIFO without a writer from hanging the open.
    const int fd = ::open(path.c_str(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      *error = errno == ENOENT ? "no such file" : ErrorText(errno);
      return false;
    }
    const bool read = ReadOpen(fd, limit, text, id, error);
    ::close(fd);
    return read;
  }

  std::unique_ptr<PendingFile> CreateBeside(const std::string& target,
                                            std::string* error) override {
    // A link is followed first, since rename() would replace the link itself and not the file it
    // points to.
    std::string resolved = target;
    char real[PATH_MAX];
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        ::realpath(target.c_str(), real) != nullptr) {
      resolved = real;
    }
    std::string directory, name;
    SplitPath(resolved, &directory, &name);
    InstallRemovalOnSignals();
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string temporary =
          directory + "/" + TemporaryName(name, static_cast<unsigned long>(::getpid()), attempt);
      // Taken before the file exists, so a signal right after creation already finds the path
      // listed.
      const int slot = TakeSlot(temporary);
      if (slot < 0) {
        *error = "too many output files";
        return nullptr;
      }
      // Exclusive creation never opens what is already there, a link to a
      // device least of all.
      const int fd = ::open(temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0666);
      if (fd >= 0) {
        // A replaced file keeps its permissions.
        if (::stat(resolved.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
          ::fchmod(fd, st.st_mode & 07777);
        }
        return std::make_unique<LinuxPendingFile>(fd, slot, temporary, resolved);
      }
      const int why = errno;
      // Given back before the next attempt; otherwise repeated name clashes would use up the 8
      // slots.
      g_temporaryInUse[slot].store(false);
      if (why != EEXIST) {
        *error = ErrorText(why);
        return nullptr;
      }
    }
    *error = "cannot find a free temporary name";
    return nullptr;
  }

 private:
  static bool ReadOpen(int fd, std::size_t limit, std::string* text, FileId* id,
                       std::string* error) {
    struct stat st;
    // Examined through the open descriptor, so kind and size belong to the very file that is read,
    // even if the path is changed meanwhile.
    if (::fstat(fd, &st) != 0) {
      *error = ErrorText(errno);
      return false;
    }
    *error = InputKindProblem(KindOf(st));
    if (!error->empty()) return false;
    const std::string tooLong =
        "is larger than " + std::to_string(limit) + " bytes";
    // Refuses a large file before reading it; exactly limit bytes is still allowed.
    if (static_cast<std::uint64_t>(st.st_size) > limit) {
      *error = tooLong;
      return false;
    }
    text->clear();
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        *error = ErrorText(errno);
        return false;
      }
      if (n == 0) break;
      // A file that grows while it is read is held to the same limit.
      if (text->size() + static_cast<std::size_t>(n) > limit) {
        *error = tooLong;
        return false;
      }
      text->append(chunk, static_cast<std::size_t>(n));
    }
    *id = IdOf(st);
    return true;
  }
};

}  // namespace

// The one instance is made on the first call and lives until the program ends, so callers may keep
// the reference.
FileSystem& RealFileSystem() {
  static LinuxFileSystem files;
  return files;
}

}  // namespace qv
