#include "estimate/caught_behind.h"

namespace qv {

int FirstCaughtBehind(const UnitTime& timeAt, int most, double periodMs) {
  const int u = FirstCaughtUnit(timeAt, most, periodMs);
  return u > 1 && u <= most ? u : 0;
}

}  // namespace qv
