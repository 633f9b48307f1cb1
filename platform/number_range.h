// Figures that come from outside (a file, a device's answer) are checked
// where they enter against the range in which the code that uses them stays
// exact and free of overflow; these name the field that is out of range.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace qv {

// Empty when lo <= value <= hi, else "FIELD must lie between LO and HI".
template <typename T>
std::string RangeProblem(std::string_view field, T value, T lo, T hi) {
  if (value >= lo && value <= hi) return {};
  std::ostringstream text;
  text.precision(17);
  text << field << " must lie between " << lo << " and " << hi;
  return text.str();
}

// A plain decimal number: one or more digits and nothing else (no sign, no
// spaces), at most 19 of them, so that it fits whatever it stands for.
inline bool ParseDecimal(std::string_view text, std::uint64_t* value) {
  if (text.empty() || text.size() > 19) return false;
  std::uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  *value = v;
  return true;
}

}  // namespace qv
