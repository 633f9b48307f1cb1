// Cross-check of the performance counter against three other clocks over a
// whole run, and the correction factor when they disagree.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace qv {

struct ClockRecord {
  std::int64_t qpcStart = 0;
  std::int64_t qpcEnd = 0;
  std::int64_t qpcFrequencyStart = 0;
  std::int64_t qpcFrequencyEnd = 0;
  std::uint32_t tickStart = 0;
  std::uint32_t tickEnd = 0;
  std::uint32_t mmTimeStart = 0;
  std::uint32_t mmTimeEnd = 0;
  SystemTime systemTimeStart;
  SystemTime systemTimeEnd;
  double correction = 1.0;

  // Reads the four clocks of one end, in the order counter, frequency, tick
  // count, multimedia time, system time.
  void ReadStart();
  void ReadEnd();

  // Compares the three reference clocks with the counter. Sets `correction`
  // when one disagrees by 1 % or more and returns true then; writes the
  // "pfc=..." text into *text when text is not null.
  bool CheckClocks(std::string* text);
};

}  // namespace qv
