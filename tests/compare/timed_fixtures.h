#pragma once

// Fixtures of the comparison's tests made at times of their own: the comparison takes the
// invocations begun within minutes of each other for one sitting, so the fixtures of machines
// measured in several invocations spread them an hour apart.
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "support/export_file.h"

namespace nopeustesti::testing {

// "2026-12-25T07:00:00Z" for hour 7 (0 to 23), the next day's from 24 on.
inline std::string hourStamp(int hour) {
  char text[32];
  std::snprintf(text, sizeof text, "2026-12-%02dT%02d:00:00Z", 25 + hour / 24, hour % 24);
  return text;
}

inline ExportFixture madeAt(ExportFixture fixture, int hour) {
  fixture.timestamp = hourStamp(hour);
  return fixture;
}

// An export's text with its invocations begun an hour apart from first_hour on.
inline std::string invocationsHourly(const std::string& export_json, int first_hour) {
  nlohmann::ordered_json json = nlohmann::ordered_json::parse(export_json);
  json["timestamp"] = hourStamp(first_hour);
  int hour = first_hour;
  for (auto& invocation : json["invocations"]) invocation["timestamp"] = hourStamp(hour++);
  return json.dump(2) + "\n";
}

}  // namespace nopeustesti::testing
