// The Linux file system behind the command line's inputs and outputs, on
// files of a temporary directory: what a path names, bounded reads, and
// outputs that replace their target only when complete, also when a write
// fails or a signal ends the process halfway.
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "tests/platform/linux_temp_dir.h"

namespace qv {
namespace {

// A file that cannot be opened reads as empty, so comparing with the old contents also fails when
// the target has vanished.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in the directory, to see that no temporary file stays behind.
std::vector<std::string> Names(const std::string& directory) {
  // The iterator leaves out only the dot and dot-dot entries, so a temporary file with a hidden
  // name shows up too.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting makes the result comparable with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(LinuxFileSystemTest, TellsWhatAPathNamesByIdentity) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  FileSystem& files = RealFileSystem();
  const std::string file = dir.Write("file", "x");
  std::filesystem::create_symlink(file, dir.path() + "/link");
  ASSERT_EQ(::mkfifo((dir.path() + "/fifo").c_str(), 0600), 0);

  const PathFacts regular = files.Inspect(file);
  EXPECT_EQ(regular.kind, PathKind::kRegular);
  // Links are followed: the link has the kind and the identity of its file, so two names for one
  // file can be recognised as the same.
  const PathFacts linked = files.Inspect(dir.path() + "/link");
  EXPECT_EQ(linked.kind, PathKind::kRegular);
  EXPECT_EQ(linked.id, regular.id);
  EXPECT_EQ(files.Inspect(dir.path()).kind, PathKind::kDirectory);
  EXPECT_EQ(files.Inspect("/dev/null").kind, PathKind::kDevice);
  EXPECT_EQ(files.Inspect(dir.path() + "/fifo").kind, PathKind::kOther);

  // A file that does not exist yet has no identity of its own. It is described by the identity of
  // its directory and its last path component.
  const PathFacts missing = files.Inspect(dir.path() + "/new");
  EXPECT_EQ(missing.kind, PathKind::kMissing);
  EXPECT_EQ(missing.id, files.Inspect(dir.path()).id);
  EXPECT_EQ(missing.name, "new");
  const PathFacts nowhere = files.Inspect(dir.path() + "/no/new");
  EXPECT_EQ(nowhere.kind, PathKind::kUnreachable);
  EXPECT_EQ(nowhere.problem, "no such file or directory");
  // The link's target is the path that counted as merely missing above, but reached through a link
  // it is refused.
  std::filesystem::create_symlink(dir.path() + "/new", dir.path() + "/dangling");
  const PathFacts dangling = files.Inspect(dir.path() + "/dangling");
  EXPECT_EQ(dangling.kind, PathKind::kUnreachable);
  EXPECT_EQ(dangling.problem, "is a symbolic link to a file that does not exist");
}

TEST(LinuxFileSystemTest, ReadsRegularFilesUpToTheLimit) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  FileSystem& files = RealFileSystem();
  const std::string file = dir.Write("file", "12345");
  std::string text, error;
  FileId id;
  // The limit is inclusive: five bytes pass with a limit of 5, and the same file is refused below
  // with a limit of 4.
  ASSERT_TRUE(files.ReadBounded(file, 5, &text, &id, &error)) << error;
  EXPECT_EQ(text, "12345");
  EXPECT_EQ(id, files.Inspect(file).id);

  // Each refusal has its own message. The device must be turned away by its kind, since reading
  // /dev/zero would never reach an end.
  const struct {
    std::string path;
    const char* error;
  } refused[] = {
      {file, "is larger than 4 bytes"},
      {dir.path(), "is a directory"},
      {"/dev/zero", "is a device, not a file"},
      {dir.path() + "/missing", "no such file"},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(files.ReadBounded(r.path, 4, &text, &id, &error)) << r.path;
    EXPECT_EQ(error, r.error) << r.path;
  }
}

TEST(LinuxFileSystemTest, AnOutputReplacesItsTargetOnlyWhenCommitted) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  FileSystem& files = RealFileSystem();
  // The target gets mode 0640 so that the check after Commit can tell whether the replacement took
  // over the permissions of the old file.
  const std::string target = dir.Write("out", "old");
  ::chmod(target.c_str(), 0640);
  std::string error;
  {
    // The inner scope destroys the output without a Commit, which must drop the temporary file and
    // leave the target alone.
    auto pending = files.CreateBeside(target, &error);
    ASSERT_NE(pending, nullptr) << error;
    pending->Write("new, but never committed");
  }
  EXPECT_EQ(ReadAll(target), "old");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out"});

  auto pending = files.CreateBeside(target, &error);
  ASSERT_NE(pending, nullptr) << error;
  pending->Write("new ");
  pending->Write("text");
  // Both writes are done, yet the target keeps its old text until Commit.
  EXPECT_EQ(ReadAll(target), "old");
  ASSERT_TRUE(pending->Commit(&error)) << error;
  EXPECT_EQ(ReadAll(target), "new text");
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out"});

  // Through a link the file it names is replaced and the link stays.
  std::filesystem::create_symlink(target, dir.path() + "/link");
  pending = files.CreateBeside(dir.path() + "/link", &error);
  ASSERT_NE(pending, nullptr) << error;
  pending->Write("linked");
  ASSERT_TRUE(pending->Commit(&error)) << error;
  EXPECT_TRUE(std::filesystem::is_symlink(dir.path() + "/link"));
  EXPECT_EQ(ReadAll(target), "linked");
}

// In a child process: reserve an output of `target`, write half of it, then
// run `interrupt`. Returns the child's wait status.
template <typename Interrupt>
int HalfWrittenInChild(const std::string& target, Interrupt interrupt) {
  const pid_t child = ::fork();
  // The child must not return into the test runner, so it leaves through _exit on each path: 10
  // when no output could be reserved, 11 when `interrupt` comes back. _exit runs no destructors,
  // so cleaning up cannot depend on the destructor of `pending`.
  if (child == 0) {
    std::string error;
    auto pending = RealFileSystem().CreateBeside(target, &error);
    if (pending == nullptr) ::_exit(10);
    pending->Write(std::string(4096, 'x'));
    interrupt(*pending);
    ::_exit(11);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(LinuxFileSystemTest, AFailedWriteOrASignalLeavesTheOldFile) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string target = dir.Write("out", "old");

  // A size limit makes the second write fail, as a full disk would.
  const int failed = HalfWrittenInChild(target, [](PendingFile& file) {
    // Going past the limit raises SIGXFSZ, which would end the process. Ignored, it lets the write
    // fail with an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    // The first 4096 bytes fit below 8192, the 65536 that follow do not. The limit is set in the
    // child, so the test process keeps its own.
    const rlimit limit{8192, 8192};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The result shows up in Commit: the child exits with 0 for the expected message, 12 if Commit
    // succeeded and 13 for another message.
    file.Write(std::string(65536, 'y'));
    std::string error;
    ::_exit(file.Commit(&error) ? 12 : error == "File too large" ? 0 : 13);
  });
  ASSERT_TRUE(WIFEXITED(failed));
  EXPECT_EQ(WEXITSTATUS(failed), 0);
  EXPECT_EQ(ReadAll(target), "old");
  // The child ended without destructors, so the temporary file was removed on the failure path
  // itself.
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out"});

  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    const int ended = HalfWrittenInChild(target, [signal](PendingFile&) {
      std::raise(signal);
    });
    // The child must die from the signal itself, so that a parent process sees the true cause.
    // Exit code 11 would mean that the signal was swallowed.
    ASSERT_TRUE(WIFSIGNALED(ended)) << signal;
    EXPECT_EQ(WTERMSIG(ended), signal);
    EXPECT_EQ(ReadAll(target), "old");
    // No temporary file may stay behind although the process was ended in the middle of its
    // output.
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out"}) << signal;
  }
}

}  // namespace
}  // namespace qv
