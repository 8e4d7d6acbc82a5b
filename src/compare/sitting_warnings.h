#pragma once

#include <deque>
#include <string>
#include <vector>

#include "compare/comparison.h"

namespace nopeustesti {

// The warnings of a comparison by invocations about when they were made: exports without time
// stamps (untimed_files, each entry's, in the order of entries), entries whose invocations
// make one sitting, and invocations a paired test left without a partner.
void warnOfSittings(const std::deque<ComparisonEntry>& entries,
                    const std::vector<std::vector<std::string>>& untimed_files,
                    double sitting_seconds, std::vector<ComparisonWarning>& warnings);

}  // namespace nopeustesti
