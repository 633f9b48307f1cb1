// quenvarix_fio_compare: what one timed read of the sustained-rate probe's
// loop costs, through the Linux layer, against fio's psync engine doing the
// same reads (512 bytes, O_DIRECT, 40,960 bytes apart, 4096 in a row) on the
// same read-only loop device over a file in /dev/shm, in alternating rounds.
// Prints the per-read mean of each and their ratio. As root, with fio and
// losetup installed.
//
// Usage: quenvarix_fio_compare [ROUNDS [PROBES]]
//   each round runs the probe PROBES times, then fio over as many passes
//   (default: 20 rounds of 10). fio inherits the CPU affinity, so
//   `taskset -c N quenvarix_fio_compare` keeps both on one CPU.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/forwarding_platform.h"
#include "platform/linux/linux_platform.h"
#include "probe/rate_probes.h"

namespace {

constexpr std::int64_t kStrideBytes = 40960;
constexpr int kReads = 4096;
constexpr int kTimedReads = 4086;  // the probe times reads 10 to 4095
constexpr std::int64_t kRegionBytes = kStrideBytes * kReads;
constexpr std::int64_t kFileBytes = 256LL << 20;

// Keeps the probe's last two counter samples, which bound its timed reads,
// and counts the reads that succeeded.
class SampleKeeper : public qv::ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;
  std::int64_t PerformanceCounter() override {
    previous_ = last_;
    last_ = target().PerformanceCounter();
    return last_;
  }
  bool ReadDevice(qv::DeviceHandle device, void* buffer, std::uint32_t bytes,
                  std::uint32_t* bytesRead) override {
    const bool ok = target().ReadDevice(device, buffer, bytes, bytesRead);
    if (ok) ++reads_;
    return ok;
  }
  std::int64_t lastSpan() const { return last_ - previous_; }
  int TakeReads() {
    const int reads = reads_;
    reads_ = 0;
    return reads;
  }

 private:
  std::int64_t previous_ = 0;
  std::int64_t last_ = 0;
  int reads_ = 0;
};

std::string RunCommand(const std::string& command, int* status) {
  std::string output;
  *status = -1;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
      output.append(chunk, got);
    }
    const int ended = ::pclose(pipe);
    *status = WIFEXITED(ended) ? WEXITSTATUS(ended) : -1;
  }
  return output;
}

// Fills the file in RAM with data in every sector that the reads touch, and
// closes it.
bool FillBackingFile(int fd) {
  std::vector<unsigned char> chunk(1 << 20);
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    chunk[i] = static_cast<unsigned char>(i * 131 + 7);
  }
  bool ok = true;
  for (std::int64_t done = 0; ok && done < kFileBytes;
       done += static_cast<std::int64_t>(chunk.size())) {
    ok = ::write(fd, chunk.data(), chunk.size()) ==
         static_cast<ssize_t>(chunk.size());
  }
  return ::close(fd) == 0 && ok;
}

// Nanoseconds per timed read over `probes` runs of the probe, or -1.
double ProjectRound(SampleKeeper& keeper, int probes) {
  qv::UsePlatform(&keeper);
  std::int64_t ticks = 0;
  bool complete = true;
  for (int i = 0; i < probes && complete; ++i) {
    qv::ProbeSustainedRate(qv::AskDriveFacts(0, ""), true);
    ticks += keeper.lastSpan();
    complete = keeper.TakeReads() == kReads;
  }
  qv::UsePlatform(nullptr);
  if (!complete) return -1;
  const double ns =
      static_cast<double>(ticks) * 1e9 / static_cast<double>(keeper.PerformanceFrequency());
  return ns / (static_cast<double>(kTimedReads) * probes);
}

struct FioRound {
  double latencyNs = -1;  // fio's own per-read time, around each pread
  double wallNs = -1;     // its run time over its reads
};

FioRound FioReads(const std::string& device, int passes) {
  const std::string command =
      "fio --name=strided --filename=" + device +
      " --readonly --ioengine=psync --direct=1 --bs=512"
      " --rw=read:" + std::to_string(kStrideBytes - 512) +
      " --size=" + std::to_string(kRegionBytes) +
      " --loops=" + std::to_string(passes) + " --output-format=json 2>&1";
  int status = 0;
  const std::string output = RunCommand(command, &status);
  FioRound round;
  const nlohmann::json result = nlohmann::json::parse(
      output.substr(std::min(output.find('{'), output.size())), nullptr, false);
  if (status != 0 || result.is_discarded()) {
    std::fprintf(stderr, "fio failed (status %d):\n%s\n", status, output.c_str());
    return round;
  }
  const nlohmann::json& read = result["jobs"][0]["read"];
  const double ios = read.value("total_ios", 0.0);
  if (ios != static_cast<double>(kReads) * passes) {
    std::fprintf(stderr, "fio read %.0f sectors, not %d\n", ios, kReads * passes);
    return round;
  }
  round.latencyNs = read["lat_ns"].value("mean", -1.0);
  round.wallNs = read.value("runtime", 0.0) * 1e6 / ios;
  return round;
}

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (double value : values) sum += value;
  return sum / static_cast<double>(values.size());
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int Run(int rounds, int probes) {
  if (::geteuid() != 0) {
    std::fputs("quenvarix_fio_compare: run as root (it attaches a loop device)\n",
               stderr);
    return 1;
  }
  char name[] = "/dev/shm/quenvarix-fio-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) {
    std::perror("/dev/shm");
    return 1;
  }
  const std::string file = name;
  if (!FillBackingFile(fd)) {
    std::perror(file.c_str());
    ::unlink(name);
    return 1;
  }
  int status = 0;
  std::string device =
      RunCommand("losetup -r -f --show -b 512 --direct-io=on " + file + " 2>&1", &status);
  while (!device.empty() && device.back() == '\n') device.pop_back();
  if (status != 0 || device.rfind("/dev/loop", 0) != 0) {
    std::fprintf(stderr, "losetup failed: %s\n", device.c_str());
    ::unlink(name);
    return 1;
  }
  std::printf("%d rounds of %d x %d reads, 512 bytes %lld bytes apart, on %s "
              "over %s\n",
              rounds, probes, kReads, static_cast<long long>(kStrideBytes),
              device.c_str(), file.c_str());
  std::printf("round  quenvarix us/read  fio lat us/read  fio wall us/read  ratio\n");

  std::vector<double> project;
  std::vector<double> fio;
  std::vector<double> wall;
  {
    qv::LinuxPlatform platform(std::vector<std::string>{device});
    SampleKeeper keeper(platform);
    for (int r = 1; r <= rounds; ++r) {
      const double ours = ProjectRound(keeper, probes);
      const FioRound theirs = FioReads(device, probes);
      if (ours < 0 || theirs.latencyNs < 0) break;
      project.push_back(ours);
      fio.push_back(theirs.latencyNs);
      wall.push_back(theirs.wallNs);
      std::printf("%5d  %17.3f  %15.3f  %16.3f  %5.3f\n", r, ours / 1000,
                  theirs.latencyNs / 1000, theirs.wallNs / 1000,
                  ours / theirs.latencyNs);
    }
  }
  const bool complete = static_cast<int>(project.size()) == rounds;
  if (complete) {
    // Every round has as many reads, so the mean of the rounds is the mean
    // per read; the median shows what a disturbed round did to it.
    const double ours = Mean(project);
    const double theirs = Mean(fio);
    std::printf("mean   %17.3f  %15.3f  %16.3f  %5.3f\n", ours / 1000,
                theirs / 1000, Mean(wall) / 1000, ours / theirs);
    std::printf("median %17.3f  %15.3f  %16.3f  %5.3f\n", Median(project) / 1000,
                Median(fio) / 1000, Median(wall) / 1000,
                Median(project) / Median(fio));
    std::printf("per read: quenvarix %.3f us, fio %.3f us; ratio %.3f\n",
                ours / 1000, theirs / 1000, ours / theirs);
  }
  RunCommand("losetup -d " + device + " 2>&1", &status);
  ::unlink(name);
  return complete ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
  const int probes = argc > 2 ? std::atoi(argv[2]) : 10;
  if (rounds < 1 || probes < 1) {
    std::fputs("usage: quenvarix_fio_compare [ROUNDS [PROBES]]\n", stderr);
    return 2;
  }
  return Run(rounds, probes);
}
