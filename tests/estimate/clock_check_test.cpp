/*
 * Tests a record of four clocks read at a run's start and end, and the check that compares the
 * performance counter with the other three. A fake platform supplies settable readings and logs
 * the calls, which proves what ReadStart and ReadEnd store and in what order they ask. The check
 * itself runs on records filled in by hand, so each elapsed time is exact. Its table fixes when a
 * correction is due, which clock supplies it and how the times are printed.
 */
#include "estimate/clock_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_time.h"
#include "platform/forwarding_platform.h"
#include "tests/support/platform_override.h"

namespace qv {
namespace {

// Divides evenly by 1000, so Run turns milliseconds into counts without rounding: 10000 counts
// each.
constexpr std::int64_t kFrequency = 10000000;  // a 10 MHz counter
constexpr std::uint64_t kFileTimeBase = 133'500'000'000'000'000ull;  // 2024

// File time counts units of 100 ns, 10000 to the millisecond. The base is a whole number of
// milliseconds, so the calendar form, which is no finer, loses nothing on the way back.
SystemTime SystemTimeAt(std::uint64_t milliseconds) {
  return FileTimeToCalendar(kFileTimeBase + milliseconds * 10000);
}

// Clocks that answer from fixed readings, and the system-time conversion of
// Windows.
class FakeClocks : public ForwardingPlatform {
 public:
  FakeClocks() : ForwardingPlatform(NativePlatform()) {}

  std::int64_t PerformanceCounter() override {
    calls.push_back("counter");
    return counter;
  }
  std::int64_t PerformanceFrequency() override {
    calls.push_back("frequency");
    return kFrequency;
  }
  std::uint32_t TickCount() override {
    calls.push_back("tick");
    return tick;
  }
  std::uint32_t MultimediaTime() override {
    calls.push_back("mmtime");
    return multimedia;
  }
  SystemTime CurrentSystemTime() override {
    calls.push_back("systime");
    return SystemTimeAt(systemMs);
  }
  // Not logged in calls, so the order compared below holds clock readings only.
  bool SystemTimeToFileTime(const SystemTime& time,
                            std::uint64_t* fileTime) override {
    return CalendarToFileTime(time, fileTime);
  }

  std::int64_t counter = 0;
  std::uint32_t tick = 0;
  std::uint32_t multimedia = 0;
  std::uint64_t systemMs = 0;
  // Grows over both ends and is never cleared; the test expects the two sequences back to back.
  std::vector<std::string> calls;
};

TEST(ClockCheckTest, ReadsEachEndInOrder) {
  FakeClocks clocks;
  // Declared after the clocks, so it is destroyed before the object it refers to.
  PlatformOverride use(clocks);
  ClockRecord record;
  // Different values for each clock and each end, so a reading stored in the wrong field shows.
  clocks.counter = 111;
  clocks.tick = 222;
  clocks.multimedia = 333;
  clocks.systemMs = 0;
  record.ReadStart();
  clocks.counter = 444;
  clocks.tick = 555;
  clocks.multimedia = 666;
  clocks.systemMs = 60000;
  record.ReadEnd();

  const std::vector<std::string> oneEnd = {"counter", "frequency", "tick",
                                           "mmtime", "systime"};
  std::vector<std::string> bothEnds = oneEnd;
  bothEnds.insert(bothEnds.end(), oneEnd.begin(), oneEnd.end());
  EXPECT_EQ(clocks.calls, bothEnds);
  EXPECT_EQ(record.qpcStart, 111);
  EXPECT_EQ(record.qpcEnd, 444);
  EXPECT_EQ(record.qpcFrequencyStart, kFrequency);
  EXPECT_EQ(record.qpcFrequencyEnd, kFrequency);
  EXPECT_EQ(record.tickStart, 222u);
  EXPECT_EQ(record.tickEnd, 555u);
  EXPECT_EQ(record.mmTimeStart, 333u);
  EXPECT_EQ(record.mmTimeEnd, 666u);
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  ASSERT_TRUE(CalendarToFileTime(record.systemTimeStart, &start));
  ASSERT_TRUE(CalendarToFileTime(record.systemTimeEnd, &end));
  EXPECT_EQ(start, kFileTimeBase);
  // 60000 ms at 10000 units each.
  EXPECT_EQ(end, kFileTimeBase + 600000000);
}

// A run whose four clocks measured the given milliseconds, each starting
// from an arbitrary reading.
ClockRecord Run(std::int64_t counterMs, std::uint32_t tickMs,
                std::uint32_t multimediaMs, std::uint64_t systemMs) {
  // Leaves correction at its initial value, which the cases without a correction expect to be 1.0.
  ClockRecord record;
  record.qpcStart = 987654321;
  record.qpcEnd = record.qpcStart + counterMs * (kFrequency / 1000);
  record.qpcFrequencyStart = kFrequency;
  record.qpcFrequencyEnd = kFrequency;
  record.tickStart = 5000000;
  record.tickEnd = record.tickStart + tickMs;
  record.mmTimeStart = 4000000;
  record.mmTimeEnd = record.mmTimeStart + multimediaMs;
  record.systemTimeStart = SystemTimeAt(123456);
  record.systemTimeEnd = SystemTimeAt(123456 + systemMs);
  return record;
}

ClockRecord WithWrappedCounters(ClockRecord record) {
  // 30000 ms before the wrap to zero. Unsigned subtraction carries across it: 30000 - 4294937296
  // is 60000 modulo 2^32. The multimedia pair starts one step before the wrap and gives 60000 too.
  record.tickStart = 0xFFFFFFFFu - 29999;
  record.tickEnd = 30000;  // 60 s later, across the wrap
  record.mmTimeStart = 0xFFFFFFFFu;
  record.mmTimeEnd = 59999;
  return record;
}

ClockRecord WithFrequency(ClockRecord record, std::int64_t frequency) {
  // The end frequency stays valid, so a zero at the start alone must give pfc=0.00s and no
  // correction.
  record.qpcFrequencyStart = frequency;
  return record;
}

ClockRecord WithCorrection(ClockRecord record, double correction) {
  // Puts a factor in place before the check, as an earlier check would have left it.
  record.correction = correction;
  return record;
}

struct ClockCase {
  const char* name;
  ClockRecord record;
  bool corrects;
  double correction;
  // Null where the text is not compared.
  const char* text;
};

// The factor is another clock's time over the counter's: 60 s against 50 s gives 1.2. A ratio
// agrees only strictly between 0.99 and 1.01, so 99000 ms in 100000 corrects and 99001 does not.
// Tick, system time and multimedia are taken in that order and the last to disagree wins: 61, 60
// and 59 s against 60 give 59/60. Without counter time there is no ratio, and the factor stays as
// it was.
const ClockCase kClockCases[] = {
    {"all inside the band", Run(60000, 60500, 60000, 60000), false, 1.0,
     "pfc=60.00s, tick=60.50s, mmtime=60.00s, systime=60.00s, comp=1.0000"},
    {"counter slow against all three", Run(50000, 60000, 60000, 60000), true,
     1.2,
     "pfc=50.00s, tick=60.00s, mmtime=60.00s, systime=60.00s, comp=1.2000"},
    {"multimedia is tested last and wins", Run(60000, 61000, 59000, 60000),
     true, 59.0 / 60,
     "pfc=60.00s, tick=61.00s, mmtime=59.00s, systime=60.00s, comp=0.9833"},
    {"system time wins over tick", Run(60000, 61000, 60000, 62000), true,
     62.0 / 60,
     "pfc=60.00s, tick=61.00s, mmtime=60.00s, systime=62.00s, comp=1.0333"},
    {"tick at exactly 0.99 disagrees", Run(100000, 99000, 100000, 100000),
     true, 0.99,
     "pfc=100.00s, tick=99.00s, mmtime=100.00s, systime=100.00s, comp=0.9900"},
    {"multimedia at exactly 1.01 disagrees",
     Run(100000, 100000, 101000, 100000), true, 1.01, nullptr},
    {"system at exactly 0.99 disagrees", Run(100000, 100000, 100000, 99000),
     true, 0.99, nullptr},
    {"just inside both edges", Run(100000, 99001, 100999, 100000), false, 1.0,
     nullptr},
    {"a passing check keeps the factor it found",
     WithCorrection(Run(60000, 60000, 60000, 60000), 1.25), false, 1.25,
     "pfc=60.00s, tick=60.00s, mmtime=60.00s, systime=60.00s, comp=1.2500"},
    {"millisecond counters wrapping during the run",
     WithWrappedCounters(Run(60000, 0, 0, 60000)), false, 1.0,
     "pfc=60.00s, tick=60.00s, mmtime=60.00s, systime=60.00s, comp=1.0000"},
    {"no counter frequency", WithFrequency(Run(60000, 50000, 50000, 50000), 0),
     false, 1.0,
     "pfc=0.00s, tick=50.00s, mmtime=50.00s, systime=50.00s, comp=1.0000"},
    {"no counter time", Run(0, 50000, 50000, 50000), false, 1.0,
     "pfc=0.00s, tick=50.00s, mmtime=50.00s, systime=50.00s, comp=1.0000"},
};

TEST(ClockCheckTest, ComparesTheCounterWithThreeClocks) {
  FakeClocks clocks;
  PlatformOverride use(clocks);
  for (const ClockCase& c : kClockCases) {
    SCOPED_TRACE(c.name);
    // A copy, because the check writes its factor into the record and the table is const.
    ClockRecord record = c.record;
    std::string text;
    EXPECT_EQ(record.CheckClocks(&text), c.corrects);
    EXPECT_DOUBLE_EQ(record.correction, c.correction);
    if (c.text != nullptr) {
      EXPECT_EQ(text, c.text);
    }

    // The run asks a second time without text, on the same readings.
    EXPECT_EQ(record.CheckClocks(nullptr), c.corrects);
    // The factor must be found afresh from the readings, not multiplied onto the one already
    // stored: 1.2 stays 1.2 and does not become 1.44.
    EXPECT_DOUBLE_EQ(record.correction, c.correction);

    // A fresh copy, since the record above already held its factor before the call without text.
    // This shows that such a call finds and stores the factor by itself.
    ClockRecord untold = c.record;
    EXPECT_EQ(untold.CheckClocks(nullptr), c.corrects);
    EXPECT_DOUBLE_EQ(untold.correction, c.correction);
  }
}

}  // namespace
}  // namespace qv
