// Where a read-ahead answers the blocks after a read at once, the time
// before a read from the platter comes from reads behind a lead instead,
// which only the platter brings. They tell it only where they start to be
// caught past the block right after the lead's end: caught there already, a
// cache holds the blocks behind a read too; caught nowhere, the time is
// longer than the reads looked at.
#pragma once

#include "estimate/caught_read.h"

namespace qv {

// FirstCaughtUnit's answer for reads `u` units after a lead's end, in
// [2, most] where they tell the time before a read; 0 where they do not or
// a read failed.
int FirstCaughtBehind(const UnitTime& timeAt, int most, double periodMs);

}  // namespace qv
