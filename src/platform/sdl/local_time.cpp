#include "platform/sdl/local_time.h"

#include <algorithm>
#include <ctime>

namespace nopeustesti {

TimeOfDay localTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  // A leap second (tm_sec 60) is held at 59 so that the reading stays within the day.
  return TimeOfDay{local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                   static_cast<int>(now.tv_nsec / 10'000'000)};
}

}  // namespace nopeustesti
