// quenvarix-emulator-fidelity: how closely reads through a loop device over
// the emulator keep the times that the emulator's model gave them.
//
//   measure DEVICE STEP OFFSET OUT   4096 reads STEP sectors apart from byte
//                                    OFFSET through the Linux layer, timed as
//                                    the rotation probe times them; one
//                                    interval in ns per line to OUT
//   compare INTERVALS TRACE STEP     the intervals against the modelled
//                                    completions of the last 4096 reads of
//                                    the emulator's trace
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drive/physical_drive.h"
#include "platform/linux/linux_platform.h"
#include "probe/rotation_probe.h"
#include "probe/run_lengths.h"

namespace qv::emulator {
namespace {

constexpr char kUsage[] =
    "usage: quenvarix-emulator-fidelity measure DEVICE STEP OFFSET OUT\n"
    "       quenvarix-emulator-fidelity compare INTERVALS TRACE STEP\n";

// Times one chain of reads and writes the intervals out. UsePlatform is given a pointer to a local
// object, so each way out must set it back to nullptr before returning, after the handle is
// closed.
int Measure(const std::string& device, int step, std::int64_t offset,
            const std::string& out) {
  LinuxPlatform platform(std::vector<std::string>{device});
  UsePlatform(&platform);
  // The platform was built with a single device, which is therefore drive 0.
  const DeviceHandle handle = OpenDriveForReading(0);
  // A failed open also leaves the buffer null, so one test covers both failures; the handle is
  // then closed only if it was opened.
  void* buffer = handle != kInvalidDevice ? AllocateSectorBuffer() : nullptr;
  if (buffer == nullptr) {
    std::fprintf(stderr, "cannot open %s for reading\n", device.c_str());
    if (handle != kInvalidDevice) CloseDrive(handle);
    UsePlatform(nullptr);
    return 1;
  }
  Platform& os = Os();
  // Widened before multiplying, so that the offsets are computed in 64 bits. With a step of 3,
  // read 10 starts 30 sectors after the given offset.
  const std::int64_t stride = static_cast<std::int64_t>(step) * kSectorBytes;
  std::vector<std::int64_t> interval(kRotationReads);
  std::int64_t previous = os.PerformanceCounter();
  for (int i = 0; i < kRotationReads; ++i) {
    if (!ReadSectorAt(handle, offset + i * stride, buffer)) {
      std::fprintf(stderr, "read %d failed\n", i);
      ReleaseSectorBuffer(buffer);
      CloseDrive(handle);
      UsePlatform(nullptr);
      return 1;
    }
    const std::int64_t sample = os.PerformanceCounter();
    // Intervals run from the end of one read to the end of the next, leaving no gap: the loop's
    // own time counts as part of the following read. The first interval starts just before the
    // first read.
    interval[i] = sample - previous;
    previous = sample;
  }
  // A counter of 10,000,000 ticks per second gives 100 ns per tick. The frequency must be fetched
  // while the platform is still in use.
  const double toNs = 1e9 / static_cast<double>(os.PerformanceFrequency());
  ReleaseSectorBuffer(buffer);
  CloseDrive(handle);
  UsePlatform(nullptr);

  // Written after the timed loop, so that file output does not lengthen the intervals.
  std::ofstream file(out);
  for (std::int64_t ticks : interval) {
    file << std::llround(static_cast<double>(ticks) * toNs) << '\n';
  }
  return file ? 0 : 1;
}

// Converts nanoseconds to milliseconds and insists on exactly kRotationReads numbers. Reading
// stops at the first text that is not a number, and *ms must be empty on entry for the count to be
// right.
bool ReadIntervals(const std::string& path, std::vector<double>* ms) {
  std::ifstream file(path);
  double ns = 0;
  while (file >> ns) ms->push_back(ns / 1e6);
  return ms->size() == static_cast<std::size_t>(kRotationReads);
}

// The modelled time of each of the trace's last 4096 reads: from the
// modelled completion of the read before it to its own, as the host would
// see it if every answer went back exactly on time.
bool ReadModelledIntervals(const std::string& path, std::vector<double>* ms) {
  std::ifstream file(path);
  std::string line;
  std::vector<std::int64_t> arrivals;
  std::vector<std::int64_t> completions;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::int64_t index, offset, bytes, arrival, completion, replied;
    std::string status;
    fields >> index >> offset >> bytes >> arrival >> completion >> replied >>
        status;
    // Only successful reads count. A line with missing fields leaves status empty and is passed
    // over as well.
    if (status == "ok") {
      arrivals.push_back(arrival);
      completions.push_back(completion);
    }
  }
  if (completions.size() < static_cast<std::size_t>(kRotationReads)) {
    return false;
  }
  const std::size_t first = completions.size() - kRotationReads;
  for (std::size_t i = first; i < completions.size(); ++i) {
    // With 5000 successful reads, first is 904 and its interval starts at completion 903. With
    // exactly 4096 there is no earlier completion, so the first interval starts at that read's own
    // arrival.
    const std::int64_t from = i > 0 ? completions[i - 1] : arrivals[i];
    ms->push_back(static_cast<double>(completions[i] - from) / 1e6);
  }
  return true;
}

// Runs the probe's analysis over one series, so that measured and modelled times go through the
// same code. ms must hold kRotationReads values, which both readers above guarantee.
void PrintAnalysis(const char* label, const std::vector<double>& ms, int step) {
  static ReadTimes times;
  std::copy(ms.begin(), ms.end(), times.ms);
  RotationFigures figures;
  AnalyseRuns(times, static_cast<std::int64_t>(step) * kSectorBytes, figures);
  double fastSum = 0;
  int fast = 0;
  for (int i = kFirstAnalysedRead; i < kRotationReads; ++i) {
    // The mean leaves out slow reads, which would otherwise dominate it. If no read is fast, 0 is
    // printed instead of dividing by zero.
    if (ms[i] <= kSlowReadMs) {
      fastSum += ms[i];
      ++fast;
    }
  }
  std::printf("%-9s fast reads %4d, mean %.4f ms; run length %d, acc %.2f, "
              "%.1f rpm\n",
              label, fast, fast > 0 ? fastSum / fast : 0.0,
              figures.typicalLength, figures.acc, figures.rpm);
}

// Pairs the two series by position, so the trace must end with the very reads that were measured.
// Further successful reads after them would shift the pairs.
int Compare(const std::string& intervalsPath, const std::string& tracePath,
            int step) {
  std::vector<double> measured;
  std::vector<double> modelled;
  if (!ReadIntervals(intervalsPath, &measured)) {
    std::fprintf(stderr, "%s holds no %d intervals\n", intervalsPath.c_str(),
                 kRotationReads);
    return 1;
  }
  if (!ReadModelledIntervals(tracePath, &modelled)) {
    std::fprintf(stderr, "%s holds too few reads\n", tracePath.c_str());
    return 1;
  }
  std::vector<double> difference;
  double measuredSum = 0;
  double modelledSum = 0;
  int sameSide = 0;
  // Starts where PrintAnalysis starts, so the sums and the fast means cover the same range of
  // reads.
  for (int i = kFirstAnalysedRead; i < kRotationReads; ++i) {
    measuredSum += measured[i];
    modelledSum += modelled[i];
    // From milliseconds to microseconds: 8.350 measured against 8.340 modelled is a difference of
    // 10.
    difference.push_back(std::fabs(measured[i] - modelled[i]) * 1000);
    // Counts the reads that both series place on the same side of the slow-read limit, whatever
    // their exact difference.
    if ((measured[i] > kSlowReadMs) == (modelled[i] > kSlowReadMs)) ++sameSide;
  }
  // The median, the percentile and the largest value below are picked by position, which needs
  // ascending order. Among 1000 values the 99th percentile is the one at index 990.
  std::sort(difference.begin(), difference.end());
  const int n = kRotationReads - kFirstAnalysedRead;
  std::printf("reads %d at step %d: mean %.4f ms measured, %.4f ms modelled\n",
              n, step, measuredSum / n, modelledSum / n);
  std::printf("difference per read: median %.1f us, 99th percentile %.1f us, "
              "largest %.1f us; fast/slow alike for %d of %d\n",
              difference[difference.size() / 2],
              difference[difference.size() * 99 / 100], difference.back(),
              sameSide, n);
  PrintAnalysis("measured", measured, step);
  PrintAnalysis("modelled", modelled, step);
  return 0;
}

// argc includes the program name, so measure with its four arguments makes 6 and compare with its
// three makes 5. Anything else prints the usage and returns 2.
int Run(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "measure") {
    return Measure(argv[2], std::atoi(argv[3]), std::atoll(argv[4]), argv[5]);
  }
  if (argc == 5 && std::string(argv[1]) == "compare") {
    return Compare(argv[2], argv[3], std::atoi(argv[4]));
  }
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace
}  // namespace qv::emulator

int main(int argc, char** argv) { return qv::emulator::Run(argc, argv); }
