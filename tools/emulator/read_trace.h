// Every read the emulator answered, kept in memory while it runs and written
// out as text when it ends, to compare the modelled times with what the host
// measured.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::emulator {

struct ReadRecord {
  std::int64_t offset = 0;
  std::uint64_t bytes = 0;
  // Nanoseconds since the disk was made.
  std::int64_t arrival = 0;
  std::int64_t completion = 0;  // as the model says
  std::int64_t replied = 0;     // when the answer went back
  bool failed = false;
};

class ReadTrace {
 public:
  // Room for `capacity` records, taken at once so that keeping one never
  // allocates; later reads are counted but not kept.
  explicit ReadTrace(std::size_t capacity);

  void Add(const ReadRecord& record);
  std::uint64_t dropped() const { return dropped_; }

  // A first line with `start`, the disk's time 0 on CLOCK_MONOTONIC_RAW, to
  // line the trace up with the host's samples; then one line per read:
  // index, offset, bytes, arrival, modelled completion, reply time (ns since
  // the start), and "ok" or "failed". False when the file cannot be written.
  bool Write(const std::string& path, std::int64_t start) const;

 private:
  std::vector<ReadRecord> records_;
  std::uint64_t dropped_ = 0;
};

}  // namespace qv::emulator
