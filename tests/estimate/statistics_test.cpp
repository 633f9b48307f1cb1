/*
 * Checks the functions that reduce an array of samples to one number: mean, variation, central
 * value, weighted mean, maximum and minimum. Reductions that take only values and a count share
 * one table and are called through a function pointer; the weighted mean needs a second array, so
 * it has its own table and loop. All expectations but one compare exactly, so even a reordered sum
 * can fail a row.
 */
#include "estimate/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qv {
namespace {

using Reduction = double (*)(const double*, int);

struct ReductionCase {
  const char* name;
  Reduction reduce;
  std::vector<double> values;
  // Must be the exact double: at 1e16 doubles lie 2 apart, so adding 1 twice in entry order leaves
  // 1e16, while adding 1 + 1 first would give 1e16 + 2.
  double expected;
};

// -1 marks a stride without a value; it must neither count as a sample nor
// enlarge a divisor.
const ReductionCase kReductionCases[] = {
    {"mean skips negatives in the divisor", MeanOf, {-1, 3, -1, 5}, 4},
    {"mean sums in entry order", MeanOf, {1e16, 1, 1}, 1e16 / 3},
    {"mean of zeros", MeanOf, {0, -1, 0}, 0},
    {"variation, population form", VariationOf, {10, 20, 30},
     std::sqrt(200.0 / 3) / 20},
    {"variation skips negatives", VariationOf, {-1, 10, -1, 20, 30},
     std::sqrt(200.0 / 3) / 20},
    {"variation of one sample", VariationOf, {7, -1}, 0},
    {"variation of zero samples is 0, not nan", VariationOf, {0, 0, -1}, 0},
    {"central of one positive entry", CentralOf, {72}, 72},
    {"central of one zero entry", CentralOf, {0}, 0},
    {"central of one negative entry", CentralOf, {-1}, 0},
    {"central: a lone sample has nobody to compare with", CentralOf, {72, -1},
     0},
    {"central: identical samples take no part", CentralOf, {72, 72, 72}, 0},
    {"central: distances skip negatives", CentralOf, {-1, 70, 72}, 71},
    {"central weights by inverse squared distance", CentralOf, {72, 72, 80},
     656.0 / 9},
    {"max never below 0", MaxOf, {-1, -1}, 0},
    {"max of a fraction", MaxOf, {0.5}, 0.5},
    {"max skips negatives", MaxOf, {3, -1, 7, 5}, 7},
    {"min skips negatives", MinOf, {-1, 4, 2}, 2},
    {"min counts 0 as a sample", MinOf, {-1, 0, 3}, 0},
};

TEST(StatisticsTest, ReducesSamplesOnly) {
  for (const ReductionCase& c : kReductionCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.reduce(c.values.data(), static_cast<int>(c.values.size())),
              c.expected);
  }
}

TEST(StatisticsTest, NoSampleGivesZeroEverywhere) {
  const double none[] = {-1, -1, -1};
  const double weights[] = {1, 2, 3};
  // Three entries without a sample, then an empty and a negative count, which must read nothing
  // and not divide by zero.
  for (const int count : {3, 0, -1}) {
    SCOPED_TRACE(count);
    EXPECT_EQ(MeanOf(none, count), 0);
    EXPECT_EQ(VariationOf(none, count), 0);
    EXPECT_EQ(CentralOf(none, count), 0);
    EXPECT_EQ(WeightedMeanOf(none, count, weights), 0);
    EXPECT_EQ(MaxOf(none, count), 0);
    EXPECT_EQ(MinOf(none, count), 0);
  }
}

// The expected value follows from weights 1/S², S being a sample's summed squared distances to the
// others: 408 for 70, 328 for each 72, 1048 for 90.
TEST(StatisticsTest, CentralLeansToTheCluster) {
  const double values[] = {70, 72, 72, 90};
  // The outlier 90 weighs about a tenth of each 72.
  EXPECT_NEAR(CentralOf(values, 4), 72.17148769998987, 1e-12);
  // The plain mean, 304 / 4, is pulled up by the outlier.
  EXPECT_EQ(MeanOf(values, 4), 76);
}

struct WeightedCase {
  const char* name;
  std::vector<double> values;
  std::vector<double> weights;
  double expected;
};

// First row: weights 0.25 and 1 give (12.5 + 70) / 1.25 = 66; unsquared they would give 90.
const WeightedCase kWeightedCases[] = {
    {"weights are squared, sign and all", {50, 70}, {0.5, -1.0}, 66},
    {"a skipped value's weight is ignored", {-1, 50, 70}, {9, 0.5, -1.0}, 66},
    {"all weights 0 give 0, not nan", {50, 70}, {0, 0}, 0},
    {"a zero weight drops its sample", {50, 70}, {0, 2}, 70},
};

TEST(StatisticsTest, WeightedMean) {
  for (const WeightedCase& c : kWeightedCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WeightedMeanOf(c.values.data(),
                             static_cast<int>(c.values.size()),
                             c.weights.data()),
              c.expected);
  }
}

}  // namespace
}  // namespace qv
