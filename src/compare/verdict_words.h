#pragma once

#include <string>

#include "compare/comparison.h"

namespace nopeustesti {

// How the text says what a verdict was tested on and what it could have found.

// A level in per cent as the key gives it: 95, 98.75.
std::string percentText(double share);

// A sitting's length: "10 minutes", or seconds where it is not of whole minutes.
std::string sittingText(double seconds);

// The units an entry was compared in: "3 and 3 invocations" where each invocation is a sitting
// of its own, "6 and 6 invocations in 2 and 2 sittings" where not, "8 pairs of invocations".
std::string unitsText(const ComparisonEntry& entry, const ComparisonEntry& baseline);

// What the test of a figure could have found and what the next step down needs, said where it
// found nothing: "; differences under 19 % cannot be found with 3 and 3 invocations; 10 % needs
// 9 each, at least 10 minutes apart".
std::string reachText(const Comparison& comparison, const ComparisonEntry& entry,
                      const FigureComparison& figure);

}  // namespace nopeustesti
