// Dialog units, the unit of every position and size in a dialog layout, in
// pixels of a given dialog font, computed as Windows computes them: the
// horizontal base unit is the font's average width of the 52 Latin letters,
// the vertical one its character height; one unit is a quarter of the first
// and an eighth of the second, rounded to the nearest pixel.
#pragma once

namespace qv::ui {

inline constexpr const char* kAverageWidthSample =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct DialogBaseUnits {
  int x = 0;
  int y = 0;
};

// From the width of kAverageWidthSample in pixels and the font's height.
constexpr DialogBaseUnits BaseUnitsFromFont(int sampleWidth, int height) {
  return {(sampleWidth / 26 + 1) / 2, height};
}

// MulDiv(units, base, divisor) for non-negative values: rounded to nearest.
constexpr int ScaleRounded(int units, int base, int divisor) {
  const long long product = static_cast<long long>(units) * base;
  const long long scaled = (product * 2 + divisor) / (2LL * divisor);
  return static_cast<int>(units < 0 ? -ScaleRounded(-units, base, divisor)
                                    : scaled);
}

constexpr int DialogUnitsToPixelsX(int units, DialogBaseUnits base) {
  return ScaleRounded(units, base.x, 4);
}
constexpr int DialogUnitsToPixelsY(int units, DialogBaseUnits base) {
  return ScaleRounded(units, base.y, 8);
}

}  // namespace qv::ui
