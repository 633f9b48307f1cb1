/*
 * Collects answered reads in a buffer reserved once, then prints them as text, numbered from 0 in
 * the order they were added.
 */
#include "tools/emulator/read_trace.h"

#include <cinttypes>
#include <cstdio>

namespace qv::emulator {

ReadTrace::ReadTrace(std::size_t capacity) { records_.reserve(capacity); }

void ReadTrace::Add(const ReadRecord& record) {
  // The bound is the vector's actual capacity, which may exceed the requested one. Beyond it
  // push_back would reallocate, so the read is only counted.
  if (records_.size() < records_.capacity()) {
    records_.push_back(record);
  } else {
    ++dropped_;
  }
}

bool ReadTrace::Write(const std::string& path, std::int64_t start) const {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return false;
  std::fprintf(file, "# start %" PRId64 " ns on CLOCK_MONOTONIC_RAW\n", start);
  std::fputs("# index offset bytes arrival_ns completion_ns replied_ns status\n",
             file);
  for (std::size_t i = 0; i < records_.size(); ++i) {
    const ReadRecord& r = records_[i];
    std::fprintf(file,
                 "%zu %" PRId64 " %" PRIu64 " %" PRId64 " %" PRId64 " %" PRId64
                 " %s\n",
                 i, r.offset, r.bytes, r.arrival, r.completion, r.replied,
                 r.failed ? "failed" : "ok");
  }
  // fclose can fail too while flushing the last lines, so both results count, and the file is
  // closed even after a write error.
  const bool written = !std::ferror(file);
  return std::fclose(file) == 0 && written;
}

}  // namespace qv::emulator
