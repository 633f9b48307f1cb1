/*
 * Converts between calendar fields and 100-nanosecond ticks by way of whole days. The date
 * formulas count years from 1 March in 400-year eras of 146097 days, which puts the leap day at
 * the end of a year; the offsets 719468 and kDays1601To1970 then move between that count, 1970 and
 * 1601.
 */
#include "platform/file_time.h"

namespace qv {

namespace {

constexpr std::uint64_t kTicksPerDay = 864000000000ull;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kDays1601To1970 = 134774;

bool IsLeap(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(std::int64_t year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30,
                                31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February belong to the previous March-based year.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March becomes month 0, and the 153/5 term adds up the month lengths: 1 April gives (153 + 2) /
  // 5 = 31.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

bool CalendarToFileTime(const SystemTime& t, std::uint64_t* fileTime) {
  // The month is checked before DaysInMonth uses it as a table index. dayOfWeek is not examined.
  if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12 ||
      t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 ||
      t.minute > 59 || t.second > 59 || t.milliseconds > 999) {
    return false;
  }
  const std::int64_t days =
      DaysFromCivil(t.year, t.month, t.day) + kDays1601To1970;
  const std::uint64_t ms =
      ((static_cast<std::uint64_t>(t.hour) * 60 + t.minute) * 60 + t.second) *
          1000 +
      t.milliseconds;
  *fileTime = static_cast<std::uint64_t>(days) * kTicksPerDay + ms * 10000;
  return true;
}

SystemTime FileTimeToCalendar(std::uint64_t fileTime) {
  const std::int64_t days1601 = static_cast<std::int64_t>(fileTime / kTicksPerDay);
  std::uint64_t rest = fileTime % kTicksPerDay;
  // Civil date from days since 1970-01-01.
  const std::int64_t z = days1601 - kDays1601To1970 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out leap days so that dividing by 365 gives the year: the era's last day,
  // 146096, gives 145999 / 365 = 399 instead of spilling into year 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);

  SystemTime t;
  t.year = static_cast<std::uint16_t>(y);
  t.month = static_cast<std::uint16_t>(m);
  t.day = static_cast<std::uint16_t>(d);
  // Sunday is 0, so day 0 gives 1.
  t.dayOfWeek = static_cast<std::uint16_t>((days1601 + 1) % 7);  // 1601-01-01 was a Monday
  t.milliseconds = static_cast<std::uint16_t>(rest / 10000 % 1000);
  // From here rest counts seconds, so the milliseconds had to be taken first.
  rest /= 10000000;
  t.second = static_cast<std::uint16_t>(rest % 60);
  t.minute = static_cast<std::uint16_t>(rest / 60 % 60);
  t.hour = static_cast<std::uint16_t>(rest / 3600);
  return t;
}

}  // namespace qv
