#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace nopeustesti {

// How the options' values are read and shown back in a usage error.

inline constexpr long kMaxRuns = 1'000'000;
// An hour: a save that holds the file longer has hung.
inline constexpr long long kMaxLockWaitSeconds = 3600;
// As many processors as the system's affinity masks can name.
inline constexpr long kMostCopies = 1024;
// Fresh processes of --invocations: a day's worth at one a minute and a half.
inline constexpr long kMaxInvocations = 1000;
// A day between two invocations: a spread wider than that is a cron job's or a timer's.
inline constexpr long long kMaxPauseSeconds = 86400;
// The longest sitting of --sitting, in seconds: a day.
inline constexpr long long kMaxSittingSeconds = 86400;

// An argument as a usage error quotes it: in single quotes, its control bytes escaped.
std::string quoted(std::string_view argument);

// A whole number from lowest to kMaxRuns in digits alone; nothing for anything else.
std::optional<int> runCount(const char* text, long lowest);

// Seconds in digits with an optional decimal part, above 0 and at most kMaxLockWaitSeconds, in
// whole milliseconds (a part of one counts as one); nothing for anything else.
std::optional<std::chrono::milliseconds> lockWait(std::string_view text);

// The pause between invocations: seconds as for lockWait, from 0 to kMaxPauseSeconds.
std::optional<std::chrono::milliseconds> pauseLength(std::string_view text);

// Seconds in digits with an optional decimal part, from 0 to max_seconds, in whole milliseconds
// (a part of one counts as one); nothing for anything else.
std::optional<std::chrono::milliseconds> decimalSeconds(std::string_view text,
                                                        long long max_seconds);

// A significance level above 0 and below 1, as strtod reads it whole; nothing for anything else.
std::optional<double> significanceLevel(const char* text);

// The slowdown of --fail-slower in per cent: digits with an optional decimal part and an
// optional "%" after them ("5", "5%", "2.5"), above 0; nothing for anything else.
std::optional<double> slowdownPercent(std::string_view text);

}  // namespace nopeustesti
