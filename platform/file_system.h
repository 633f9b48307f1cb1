// The files that the command line reads and writes, through one narrow
// interface: what a path names, whole reads of input files up to a limit,
// and output files that take the place of their target only once complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

// Which file a path names, whatever spelling or link led there: device and
// inode number on Linux, volume serial number and file index on Windows.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

enum class PathKind {
  kMissing,      // nothing there yet, in a directory that exists
  kRegular,
  kDirectory,
  kDevice,       // a block or character device, or a name that opens one
  kOther,        // a FIFO, a socket or anything else that is no file
  kUnreachable,  // cannot be looked at: no such directory, no permission
};

struct PathFacts {
  PathKind kind = PathKind::kUnreachable;
  // The file itself; for kMissing the directory that would hold it.
  FileId id;
  // kMissing: the name that the file would have in that directory.
  std::string name;
  // kUnreachable: why, in a few words ("no such file or directory").
  std::string problem;
};

// A new file beside its target. Nothing is visible under the target's name
// until Commit(); destroying an uncommitted file removes it, and so does a
// terminating signal (SIGINT, SIGTERM, SIGHUP, SIGPIPE; Ctrl+C on Windows).
class PendingFile {
 public:
  virtual ~PendingFile() = default;
  // Appends; a failure is kept and reported by Commit().
  virtual void Write(std::string_view bytes) = 0;
  // Flushes the file to the disk and renames it over the target. On failure
  // the file is removed, the target is as it was, and *error says why.
  virtual bool Commit(std::string* error) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // What `path` names, symbolic links followed. A symbolic link that names
  // nothing is kUnreachable: an output written through it would land
  // wherever the link points.
  virtual PathFacts Inspect(const std::string& path) = 0;

  // What the process's standard output is, as Inspect() tells a path.
  virtual PathFacts InspectStandardOutput() = 0;

  // The whole regular file at `path` into *text and its identity into *id.
  // Refuses anything but a regular file and a file longer than `limit`
  // bytes, with *error saying why ("no such file", "is a directory").
  virtual bool ReadBounded(const std::string& path, std::size_t limit,
                           std::string* text, FileId* id,
                           std::string* error) = 0;

  // A new, empty file in the directory of `target`, which Inspect() found
  // missing or regular; when `target` is a link to a regular file, the file
  // it names is the one replaced. Null with *error on failure.
  virtual std::unique_ptr<PendingFile> CreateBeside(const std::string& target,
                                                    std::string* error) = 0;
};

// The build's own file system.
FileSystem& RealFileSystem();

// Shared by the implementations: why an input of `kind` cannot be read
// (empty for a regular file), and the name of the temporary file that an
// output of `name` is written to before it replaces it, at most 255 bytes
// long.
std::string InputKindProblem(PathKind kind);
std::string TemporaryName(const std::string& name, unsigned long process,
                          int attempt);

}  // namespace qv
