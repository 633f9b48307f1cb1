/*
 * Guards the targets of a run's outputs and holds their pending files until they are put in place.
 * Reserve() inspects a path, turns it down by kind or by identity with an input or an earlier
 * entry, and only then creates the new file. ClaimStandardOutput() adds an entry without a file,
 * there just to be compared with. FinishOutput() fills and commits a file that Reserve() returned.
 */
#include "ui/cli/output_files.h"

namespace qv::cli {

namespace {

// Why a path cannot receive an output, or null when its kind allows one.
const char* KindProblem(const PathFacts& facts) {
  switch (facts.kind) {
    case PathKind::kMissing:
    case PathKind::kRegular:
      return nullptr;
    case PathKind::kDirectory:
      return "is a directory";
    case PathKind::kDevice:
      return "is a device; an output must be a file";
    case PathKind::kOther:
      return "is no regular file (a FIFO, a socket or a stream)";
    case PathKind::kUnreachable:
      return facts.problem.c_str();
  }
  return "cannot be written";
}

// Two paths that name nothing yet must also agree in name; by id alone, two different new files
// with equal ids would count as one.
bool SameFile(const PathFacts& a, const PathFacts& b) {
  return a.kind == b.kind && a.id == b.id &&
         (a.kind != PathKind::kMissing || a.name == b.name);
}

}  // namespace

PendingFile* OutputFiles::Reserve(const std::string& option,
                                  const std::string& path, std::string* error) {
  // Cleared on each call, so that the flag speaks of the latest refusal only.
  unwritable_ = false;
  Reserved output{option + " " + path, files_.Inspect(path), nullptr};
  if (const char* problem = KindProblem(output.facts)) {
    *error = output.name + ": " + problem;
    return nullptr;
  }
  if (output.facts.kind == PathKind::kRegular) {
    for (const RunInput& input : inputs_) {
      if (input.id == output.facts.id) {
        *error = output.name + ": is the same file as " + input.name +
                 ", which the run reads";
        return nullptr;
      }
    }
  }
  for (const Reserved& earlier : reserved_) {
    if (SameFile(earlier.facts, output.facts)) {
      *error = output.name + ": is the same file as " + earlier.name;
      return nullptr;
    }
  }
  output.file = files_.CreateBeside(path, error);
  if (output.file == nullptr) {
    *error = output.name + ": cannot create it: " + *error;
    unwritable_ = true;
    return nullptr;
  }
  // The entry owns the file through a pointer, so the address returned stays good when the vector
  // grows, as long as this object lives.
  reserved_.push_back(std::move(output));
  return reserved_.back().file.get();
}

void OutputFiles::ClaimStandardOutput(const std::string& name) {
  const PathFacts facts = files_.InspectStandardOutput();
  // Reserve() looks only at entries already present, so this call has to come before the outputs
  // it should protect against.
  if (facts.kind == PathKind::kRegular) reserved_.push_back({name, facts, nullptr});
}

bool FinishOutput(PendingFile& file, const std::string& name,
                  const std::string& text, std::string* error) {
  file.Write(text);
  if (file.Commit(error)) return true;
  *error = "cannot write " + name + ": " + *error;
  return false;
}

}  // namespace qv::cli
