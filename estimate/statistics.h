// Reductions of a per-stride array to one number. An entry is a sample only
// when it is not negative: a stride that gave no value leaves -1, which every
// function skips and never counts. No sample gives 0. Sums run in entry
// order, in double precision.
#pragma once

namespace qv {

// Arithmetic mean of the samples.
double MeanOf(const double* values, int count);

// Population standard deviation of the samples divided by their mean; 0 when
// the mean is 0 (every sample is 0).
double VariationOf(const double* values, int count);

// Mean of the samples weighted by 1 / d^2, d being a sample's summed squared
// distance to the other samples, so that the densest cluster dominates and
// outliers count for almost nothing. A sample at distance 0 from all others
// takes no part; 0 when none takes part. One entry alone is its own value
// when positive.
double CentralOf(const double* values, int count);

// Mean of the samples, each weighted by the square of weights[i] (of any
// sign); 0 when every counted weight is 0.
double WeightedMeanOf(const double* values, int count, const double* weights);

// Largest sample, never less than 0.
double MaxOf(const double* values, int count);

// Smallest sample.
double MinOf(const double* values, int count);

}  // namespace qv
