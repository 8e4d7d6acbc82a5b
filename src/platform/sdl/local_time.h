#pragma once

#include "console/platform.h"

namespace nopeustesti {

// The local time of day from the system's real-time clock. Safe to call from any thread.
TimeOfDay localTimeOfDay();

}  // namespace nopeustesti
