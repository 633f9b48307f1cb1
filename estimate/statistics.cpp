/*
 * Reduces an array with gaps to one number. One predicate decides which entries count, so the
 * functions agree on what a gap is, and nothing is kept between calls. VariationOf goes through
 * the entries again after MeanOf, and CentralOf compares them pair by pair, so its cost grows with
 * the square of the count.
 */
#include "estimate/statistics.h"

#include <cmath>

namespace qv {

namespace {

// NaN compares false as well, so it is skipped like a negative entry.
bool IsSample(double value) { return value >= 0; }

}  // namespace

double MeanOf(const double* values, int count) {
  double sum = 0;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (IsSample(values[i])) {
      sum += values[i];
      ++n;
    }
  }
  return n == 0 ? 0 : sum / n;
}

double VariationOf(const double* values, int count) {
  const double mean = MeanOf(values, count);
  double squares = 0;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (IsSample(values[i])) {
      const double deviation = values[i] - mean;
      squares += deviation * deviation;
      ++n;
    }
  }
  // All samples 0: no spread to relate to a mean of 0.
  if (n == 0 || mean == 0) return 0;
  return std::sqrt(squares / n) / mean;
}

double CentralOf(const double* values, int count) {
  if (count <= 0) return 0;
  // With no other sample there is no distance, so the loop below would give 0 for it.
  if (count == 1) return values[0] > 0 ? values[0] : 0;
  double numerator = 0;
  double denominator = 0;
  int taking = 0;
  for (int i = 0; i < count; ++i) {
    if (!IsSample(values[i])) continue;
    double distance = 0;
    for (int k = 0; k < count; ++k) {
      if (k == i || !IsSample(values[k])) continue;
      const double difference = values[i] - values[k];
      distance += difference * difference;
    }
    if (distance > 0) {
      const double inverse = 1 / distance;
      // For 10, 10, 13 the distances are 9, 9 and 18, the weights stand as 4 : 4 : 1, and the
      // result is 10.33 where the plain mean is 11.
      const double weight = inverse * inverse;
      numerator += weight * values[i];
      denominator += weight;
      ++taking;
    }
  }
  return taking == 0 ? 0 : numerator / denominator;
}

double WeightedMeanOf(const double* values, int count, const double* weights) {
  double numerator = 0;
  double denominator = 0;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (IsSample(values[i])) {
      // Squares cannot cancel, so the denominator is 0 only when nothing has weight.
      const double weight = weights[i] * weights[i];
      numerator += weight * values[i];
      denominator += weight;
      ++n;
    }
  }
  // Every counted weight 0: nothing to average by.
  if (n == 0 || denominator == 0) return 0;
  return numerator / denominator;
}

double MaxOf(const double* values, int count) {
  double largest = 0;
  for (int i = 0; i < count; ++i) {
    if (IsSample(values[i]) && values[i] > largest) largest = values[i];
  }
  return largest;
}

double MinOf(const double* values, int count) {
  double smallest = 1e21;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (IsSample(values[i])) {
      if (values[i] < smallest) smallest = values[i];
      ++n;
    }
  }
  return n == 0 ? 0 : smallest;
}

}  // namespace qv
