// Calendar arithmetic shared by the layers that have no system call for it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace qv {

// UTC calendar time to 100-nanosecond intervals since 1601-01-01, with the
// checks of the Windows conversion: false for a month, day, hour, minute,
// second or millisecond out of range, or a year before 1601 or after 30827.
bool CalendarToFileTime(const SystemTime& time, std::uint64_t* fileTime);

// The inverse, for times from 1601 on; dayOfWeek is filled in.
SystemTime FileTimeToCalendar(std::uint64_t fileTime);

}  // namespace qv
