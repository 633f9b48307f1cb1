#include "estimate/clock_check.h"

#include <cstdio>
#include <initializer_list>

namespace qv {

namespace {

// Elapsed seconds of a millisecond counter. The difference is taken modulo
// 2^32 so that a counter wrapping during the run still gives the true time.
double MillisecondsElapsed(std::uint32_t start, std::uint32_t end) {
  return static_cast<double>(static_cast<std::uint32_t>(end - start)) * 0.001;
}

bool InsideBand(double ratio) { return ratio > 0.99 && ratio < 1.01; }

}  // namespace

void ClockRecord::ReadStart() {
  Platform& os = Os();
  qpcStart = os.PerformanceCounter();
  qpcFrequencyStart = os.PerformanceFrequency();
  tickStart = os.TickCount();
  mmTimeStart = os.MultimediaTime();
  systemTimeStart = os.CurrentSystemTime();
}

void ClockRecord::ReadEnd() {
  Platform& os = Os();
  qpcEnd = os.PerformanceCounter();
  qpcFrequencyEnd = os.PerformanceFrequency();
  tickEnd = os.TickCount();
  mmTimeEnd = os.MultimediaTime();
  systemTimeEnd = os.CurrentSystemTime();
}

bool ClockRecord::CheckClocks(std::string* text) {
  // Without a counter rate or counter time there is nothing to compare
  // against: no ratio is defined, so no correction.
  const bool counterRan = qpcFrequencyStart != 0 && qpcEnd != qpcStart;
  const double pfc =
      counterRan ? (static_cast<double>(qpcEnd) - static_cast<double>(qpcStart)) /
                       static_cast<double>(qpcFrequencyStart)
                 : 0.0;
  const double tick = MillisecondsElapsed(tickStart, tickEnd);
  const double multimedia = MillisecondsElapsed(mmTimeStart, mmTimeEnd);
  std::uint64_t fileTimeStart = 0;
  std::uint64_t fileTimeEnd = 0;
  Platform& os = Os();
  os.SystemTimeToFileTime(systemTimeStart, &fileTimeStart);
  os.SystemTimeToFileTime(systemTimeEnd, &fileTimeEnd);
  const double system =
      static_cast<double>(fileTimeEnd - fileTimeStart) * 0.0000001;

  bool corrected = false;
  if (counterRan) {
    const double k = 1 / pfc;
    // Later clocks win: multimedia over system time over tick count.
    for (const double reference : {tick, system, multimedia}) {
      const double ratio = reference * k;
      if (!InsideBand(ratio)) {
        correction = ratio;
        corrected = true;
      }
    }
  }

  if (text != nullptr) {
    // Room for five numbers of any size: "%.2f" of a finite double is at
    // most 313 characters.
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer,
                  "pfc=%.2fs, tick=%.2fs, mmtime=%.2fs, systime=%.2fs, "
                  "comp=%.4f",
                  pfc, tick, multimedia, system, correction);
    *text = buffer;
  }
  return corrected;
}

}  // namespace qv
