#pragma once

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
};

// The summary of at least one sample.
Summary summarise(std::vector<double> samples);

// The median of at least one value; the mean of the middle two for an even count.
double median(std::vector<double> values);

}  // namespace nopeustesti
