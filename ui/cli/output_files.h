// Every file that a run writes (--json, --record, and whatever output comes
// later) goes through here, so that one set of rules keeps them from
// destroying anything:
// - an output names a regular file or a new one in an existing directory:
//   never a device (on Windows also no path into the device namespace), a
//   directory, a FIFO or a socket;
// - no output is the same file as an input of the run (the model file, the
//   trace, the measured device) or as another output, standard output
//   included, compared by identity, so that links and other spellings count;
// - a symbolic link that names nothing is refused, never followed;
// - every output is checked, and the file that will replace it created,
//   before the run starts, so that a bad path costs no measuring time;
// - the result is written into that new file beside the target, flushed to
//   the disk and renamed over the target only when complete: a failure or a
//   signal leaves what was there before.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "ui/cli/drive_setup.h"

namespace qv::cli {

class OutputFiles {
 public:
  OutputFiles(FileSystem& files, std::vector<RunInput> inputs)
      : files_(files), inputs_(std::move(inputs)) {}

  // Checks `path` as the output of `option` against the rules above and
  // creates the file that will take its place. On a refusal returns null
  // with one line naming the problem ("--json out: is a directory").
  PendingFile* Reserve(const std::string& option, const std::string& path,
                       std::string* error);

  // Counts standard output, when it is a file, as an output named `name`
  // ("standard output"), which no later output may replace.
  void ClaimStandardOutput(const std::string& name);

  // Whether the last refusal of Reserve() was a file that could not be
  // created (no right, a name too long), rather than a path that names no
  // possible output.
  bool LastRefusalWasUnwritable() const { return unwritable_; }

 private:
  struct Reserved {
    std::string name;  // "--json out.json"
    PathFacts facts;
    std::unique_ptr<PendingFile> file;
  };

  FileSystem& files_;
  std::vector<RunInput> inputs_;
  std::vector<Reserved> reserved_;
  bool unwritable_ = false;
};

// Writes `text` into a file that Reserve() gave and puts it in place. On
// failure returns false with one line naming the output and the reason.
bool FinishOutput(PendingFile& file, const std::string& name,
                  const std::string& text, std::string* error);

}  // namespace qv::cli
