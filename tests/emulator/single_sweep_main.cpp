// quenvarix-emulator-sweep DEVICE: one outer-zone sweep on a block device
// through the Linux layer, at the strides that the device's own outer
// sustained rate gives, as a run would make it. Prints the sweep's progress
// log, then "sweep: <rpm> rpm, <successes>/<trials> strides" and, last, the
// period analysis of the same reads: "period: <rpm> rpm, <used>/<tried>
// probes" (0 rpm when there is none).
#include <cstdio>
#include <string>
#include <vector>

#include "estimate/estimation_context.h"
#include "estimate/estimation_run.h"
#include "estimate/zone_sweep.h"
#include "platform/linux/linux_platform.h"
#include "probe/rate_probes.h"

namespace {

// The log's CR LF line ends as LF, for the terminal.
std::string WithoutCarriageReturns(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: quenvarix-emulator-sweep DEVICE\n", stderr);
    return 2;
  }
  qv::LinuxPlatform platform(std::vector<std::string>{argv[1]});
  qv::UsePlatform(&platform);
  const qv::DriveFacts drive = qv::AskDriveFacts(0, "");
  const int rate = qv::ProbeSustainedRate(drive, true) / 1000 / 1000;
  qv::EstimationContext context;
  qv::ZoneSummary summary;
  qv::ZoneStrides strides;
  const int rpm =
      qv::SweepZone(context, drive, rate, true, summary, &strides);
  const qv::ZonePeriod period = qv::ZonePeriodOf(strides);
  qv::UsePlatform(nullptr);
  std::printf("outer sustained rate: %d MB/s\n%s", rate,
              WithoutCarriageReturns(context.m_allText).c_str());
  std::printf("sweep: %d rpm, %d/%d strides\n", rpm, summary.successes,
              summary.trials);
  std::printf("period: %.1f rpm, %d/%d probes\n", period.rpm, period.probesUsed,
              period.probesTried);
  return 0;
}
