#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace nopeustesti {

// What repeated measurements of one figure say together.
struct Summary {
  double median = 0;
  double minimum = 0;
  double maximum = 0;
  // The median absolute deviation as a percentage of the median: how far a typical measurement
  // lies from the median, unmoved by a few outliers. 0 when the median is 0.
  double spread_percent = 0;
  double mean = 0;
  double stddev = 0;  // the sample standard deviation; 0 for a single sample
  // The distribution-free 95 % interval of the median; nothing for five samples or fewer.
  std::optional<double> ci_low;
  std::optional<double> ci_high;
};

// The ranks (from 1) of the distribution-free 95 % interval of the median of n samples sorted
// from 1 to n: [l, n + 1 - l] with l the largest whole number of at least 1 for which
// 2 P(B <= l - 1) <= 0.05, B binomial with n trials of one half. Nothing when no l is (n <= 5).
std::optional<int> medianIntervalRank(int n);

// The summary of at least one sample.
Summary summarise(std::vector<double> samples);

// The median of at least one sample and its interval, and nothing else of a Summary (the rest
// stays 0): where only those are read, as in a comparison of many figures, it does two thirds
// of summarise's work.
Summary medianSummary(std::vector<double> samples);
// The same of samples that it reorders, rather than of a copy.
Summary medianSummaryInPlace(std::span<double> samples);

// The median of at least one value; the mean of the middle two for an even count.
double median(std::vector<double> values);
// The same of values that it reorders, rather than of a copy.
double medianInPlace(std::span<double> values);

// The place in values (at least one) of the lower middle one in their sorted order, equal
// values kept in the order they stand: the one value that is a median run or invocation. Every
// reader of the same values chooses the same place, the process that measured them and the one
// that reads them back.
std::size_t lowerMiddlePlace(const std::vector<double>& values);

}  // namespace nopeustesti
