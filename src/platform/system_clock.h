#pragma once

#include "console/platform.h"

namespace nopeustesti {

// The local time of day from the system's clock, as every platform with a real clock reads it.
TimeOfDay systemTimeOfDay();

}  // namespace nopeustesti
