#include "probe/rate_probes.h"

namespace qv {

namespace {
// The C library's linear congruential generator, one state per thread; its
// unseeded start is 1, as there.
thread_local std::uint32_t t_state = 1;
}  // namespace

void SeedRandom(std::uint32_t seed) { t_state = seed; }

int DrawRandom() {
  t_state = t_state * 214013u + 2531011u;
  return static_cast<int>((t_state >> 16) & 0x7FFF);
}

std::uint64_t RandomBelow(std::uint64_t n) {
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) {
    value = value * 256 + ((static_cast<std::uint32_t>(DrawRandom()) >> 2) & 0xFF);
  }
  return value % n;
}

}  // namespace qv
