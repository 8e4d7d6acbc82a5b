#pragma once

#include <string>

namespace nopeustesti {

// The name of figure k (phases 1 to 4, then the whole run) in the user's language, as the
// reports give it.
std::string nameOfFigure(int k);

}  // namespace nopeustesti
