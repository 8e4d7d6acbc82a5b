#pragma once

#include <string>

namespace nopeustesti {

// The name of figure k (phases 1 to 4, then the whole run) in the user's language, as the
// reports give it. Throws std::out_of_range for k outside 0 to kFigureCount - 1.
std::string nameOfFigure(int k);

}  // namespace nopeustesti
