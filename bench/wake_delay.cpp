// How late a blocked reader wakes after its read completes, by the length of
// the wait: a completer thread sleeps for the bulk of each wait and spins
// through its last 80 us (as the disk emulator answers reads), then writes
// one byte to a pipe the reader is blocked on. Prints the median and the
// 90th percentile of the delay from the write to the reader running again,
// without and with /dev/cpu_dma_latency held at 0 (when it can be opened).
// Both threads run on the CPU the program is started on, as the emulator
// tests pin theirs; with "split" the completer runs on another CPU, so that
// the reader's CPU idles through the wait. Asserts nothing.
//
// usage: quenvarix_wake_delay [REPEATS [split]]
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::int64_t Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_RAW, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void SleepUntil(std::int64_t deadline) {
  constexpr std::int64_t kSpin = 80000;
  const std::int64_t now = Now();
  if (deadline - now > kSpin) {
    const std::int64_t ns = deadline - now - kSpin;
    timespec pause{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    nanosleep(&pause, nullptr);
  }
  while (Now() < deadline) {
  }
}

struct Shared {
  int pipe[2];
  cpu_set_t completerCpus;
  std::atomic<std::int64_t> written{0};
};

// Delays in ns of `repeats` wake-ups after waits of `waitNs`.
std::vector<std::int64_t> Measure(Shared& s, std::int64_t waitNs, int repeats) {
  std::vector<std::int64_t> delays;
  for (int i = 0; i < repeats; ++i) {
    const std::int64_t deadline = Now() + waitNs;
    std::thread completer([&s, deadline] {
      sched_setaffinity(0, sizeof s.completerCpus, &s.completerCpus);
      SleepUntil(deadline);
      s.written.store(Now());
      const char byte = 1;
      if (write(s.pipe[1], &byte, 1) != 1) std::abort();
    });
    char byte = 0;
    if (read(s.pipe[0], &byte, 1) != 1) std::abort();
    const std::int64_t woke = Now();
    completer.join();
    delays.push_back(woke - s.written.load());
  }
  std::sort(delays.begin(), delays.end());
  return delays;
}

void Table(Shared& s, int repeats, const char* title) {
  std::printf("%s\n| wait ms | median us | p90 us |\n|---|---|---|\n", title);
  for (const double ms : {0.2, 0.35, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 5.0, 8.0, 12.0}) {
    const std::vector<std::int64_t> d =
        Measure(s, static_cast<std::int64_t>(ms * 1e6), repeats);
    std::printf("| %.2f | %.1f | %.1f |\n", ms, d[d.size() / 2] / 1000.0,
                d[d.size() * 9 / 10] / 1000.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
  const bool split = argc > 2 && std::string(argv[2]) == "split";
  const int cpu = sched_getcpu();
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  sched_setaffinity(0, sizeof one, &one);
  Shared s;
  CPU_ZERO(&s.completerCpus);
  CPU_SET(split ? (cpu + 1) % static_cast<int>(std::thread::hardware_concurrency()) : cpu,
          &s.completerCpus);
  if (pipe(s.pipe) != 0) return 1;
  Table(s, repeats, "without a latency request");
  const int fd = open("/dev/cpu_dma_latency", O_WRONLY | O_CLOEXEC);
  const std::int32_t none = 0;
  if (fd < 0 || write(fd, &none, sizeof none) != sizeof none) {
    std::printf("\n/dev/cpu_dma_latency cannot be held here\n");
    return 0;
  }
  std::printf("\n");
  Table(s, repeats, "with /dev/cpu_dma_latency held at 0");
  close(fd);
}
