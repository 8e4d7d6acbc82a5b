/*
 * Turns the time stamps and medians of exports into timed invocations on the log scale, and groups
 * these for the tests. Stamps become seconds since 1970, so that files written with different
 * offsets can be ordered together. From there the invocations go one of two ways: sittingsOf
 * groups one entry's by time and sittingLevels averages each group, or alternatingPairs matches
 * two entries' neighbouring runs and pairDifference compares the halves of a pair. Groups and
 * pairs hold indices into the vectors of invocations, so those must stay unchanged in order while
 * the groups are in use.
 */
#include "compare/sittings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "report/statistics.h"

namespace nopeustesti {

namespace {

// Reads digits digits at text[at] into value; false where they are not all digits.
bool digitsAt(std::string_view text, std::size_t at, std::size_t digits, int& value) {
  // Checked before the pointer is formed, so a short text is refused and not read past its end.
  if (text.size() < at + digits) return false;
  const char* first = text.data() + at;
  for (std::size_t i = 0; i < digits; ++i) {
    // from_chars alone would take a minus sign, or stop early at a letter and still report
    // success.
    if (first[i] < '0' || first[i] > '9') return false;
  }
  return std::from_chars(first, first + digits, value).ec == std::errc{};
}

// Days from 1970-01-01 to a day of the proleptic Gregorian calendar (Howard Hinnant's
// days_from_civil).
std::int64_t daysFromCivil(int year, int month, int day) {
  // January and February count with the year before, so that a leap day comes last in its year and
  // shifts no month after it.
  year -= month <= 2;
  // Division truncates towards zero; taking 399 off first rounds negative years down to their era.
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int year_of_era = year - era * 400;
  // Days since 1 March: 1 March gives 2 / 5 + 1 - 1 = 0, and 1 January, as month 10, gives 1532 /
  // 5 = 306.
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // An era of 400 years has 146097 days. For 1970-01-01 the era is 4 and the day of the era
  // 135080, so 584388 + 135080 - 719468 = 0.
  return static_cast<std::int64_t>(era) * 146097 + day_of_era - 719468;
}

}  // namespace

std::optional<double> secondsOf(std::string_view timestamp) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The length is tested before the first separator is indexed; from there on, positions up to 18
  // exist.
  if (!digitsAt(timestamp, 0, 4, year) || timestamp.size() < 19 || timestamp[4] != '-' ||
      !digitsAt(timestamp, 5, 2, month) || timestamp[7] != '-' || !digitsAt(timestamp, 8, 2, day) ||
      (timestamp[10] != 'T' && timestamp[10] != ' ') || !digitsAt(timestamp, 11, 2, hour) ||
      timestamp[13] != ':' || !digitsAt(timestamp, 14, 2, minute) || timestamp[16] != ':' ||
      !digitsAt(timestamp, 17, 2, second)) {
    return std::nullopt;
  }
  // A second of 60 is let through for leap seconds and counts as the first second of the next
  // minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  double seconds = static_cast<double>(daysFromCivil(year, month, day)) * 86400 + hour * 3600 +
                   minute * 60 + second;
  std::size_t at = 19;
  if (at < timestamp.size() && timestamp[at] == '.') {
    double scale = 0.1;
    // Each digit weighs a tenth of the one before: ".25" adds 0.2 and then 0.05. The loop leaves
    // at on the zone.
    for (++at; at < timestamp.size() && timestamp[at] >= '0' && timestamp[at] <= '9'; ++at) {
      seconds += (timestamp[at] - '0') * scale;
      scale /= 10;
    }
  }
  if (at == timestamp.size()) return std::nullopt;  // no zone: not known to be UTC
  if (timestamp.substr(at) == "Z") return seconds;
  int offset_hours = 0, offset_minutes = 0;
  const char sign = timestamp[at];
  // The offset must be the last six characters, such as "+02:00"; text after it makes the stamp
  // invalid.
  if ((sign != '+' && sign != '-') || timestamp.size() != at + 6 ||
      !digitsAt(timestamp, at + 1, 2, offset_hours) || timestamp[at + 3] != ':' ||
      !digitsAt(timestamp, at + 4, 2, offset_minutes)) {
    return std::nullopt;
  }
  const double offset = offset_hours * 3600.0 + offset_minutes * 60.0;
  // A zone ahead of UTC reads later than UTC does: 17:09:35+02:00 is 15:09:35 in UTC.
  return sign == '+' ? seconds - offset : seconds + offset;
}

bool appendTimedInvocations(const MeasurementExport& exported, std::size_t place,
                            std::vector<TimedInvocation>& invocations) {
  // The vector may already hold other exports' invocations; the check for missing times below must
  // touch this export's alone.
  const std::size_t first = invocations.size();
  const auto timed = [&](const std::optional<std::string>& stamp) {
    TimedInvocation invocation;
    invocation.export_place = place;
    if (stamp) invocation.seconds = secondsOf(*stamp);
    return invocation;
  };
  if (exported.invocation_medians_ms.empty()) {
    TimedInvocation& invocation = invocations.emplace_back(timed(exported.timestamp));
    for (std::size_t k = 0; k < kFigureCount; ++k) {
      invocation.log_ms[k] = std::log(median(exported.samples_ms[k]));
    }
  } else {
    invocations.reserve(first + exported.invocation_medians_ms.size());
    for (std::size_t i = 0; i < exported.invocation_medians_ms.size(); ++i) {
      const std::optional<std::string> none;
      // The export's own stamp stands in for the first invocation's only; a later one without a
      // stamp gets none, which makes the whole export untimed.
      const std::optional<std::string>& stamp = i < exported.invocation_timestamps.size()
                                                    ? exported.invocation_timestamps[i]
                                                    : (i == 0 ? exported.timestamp : none);
      TimedInvocation& invocation = invocations.emplace_back(timed(stamp));
      for (std::size_t k = 0; k < kFigureCount; ++k) {
        invocation.log_ms[k] = std::log(exported.invocation_medians_ms[i][k]);
      }
    }
  }
  // An export with an invocation of unknown time is one sitting as a whole: none of its
  // invocations can be placed beside the others.
  const bool untimed =
      std::any_of(invocations.begin() + static_cast<std::ptrdiff_t>(first), invocations.end(),
                  [](const TimedInvocation& one) { return !one.seconds; });
  if (untimed) {
    // The times that were known go too, so later code may take one invocation without a time to
    // mean that its whole export has none.
    for (std::size_t i = first; i < invocations.size(); ++i) invocations[i].seconds.reset();
  }
  return untimed;
}

std::vector<TimedInvocation> timedInvocationsOf(const std::vector<MeasurementExport>& exports,
                                                const std::vector<std::size_t>& places) {
  std::vector<TimedInvocation> invocations;
  for (const std::size_t place : places) appendTimedInvocations(exports[place], place, invocations);
  return invocations;
}

std::vector<std::size_t> exportsWithoutTime(const std::vector<MeasurementExport>& exports,
                                            const std::vector<std::size_t>& places) {
  std::vector<std::size_t> untimed;
  for (const TimedInvocation& invocation : timedInvocationsOf(exports, places)) {
    // An untimed export shows up once per invocation, so its place is looked for before it is
    // added.
    if (!invocation.seconds &&
        std::find(untimed.begin(), untimed.end(), invocation.export_place) == untimed.end()) {
      untimed.push_back(invocation.export_place);
    }
  }
  return untimed;
}

std::vector<std::vector<std::size_t>> sittingsOf(const std::vector<TimedInvocation>& invocations,
                                                 double gap_seconds) {
  std::vector<std::size_t> timed;
  std::vector<std::vector<std::size_t>> sittings;
  for (std::size_t i = 0; i < invocations.size(); ++i) {
    if (invocations[i].seconds) {
      timed.push_back(i);
      continue;
    }
    // An export's invocations are next to each other.
    if (sittings.empty() ||
        invocations[sittings.back().front()].export_place != invocations[i].export_place) {
      sittings.emplace_back();
    }
    sittings.back().push_back(i);
  }
  // Exports may be given out of order of time; the stable sort keeps invocations of equal time in
  // the order given.
  std::stable_sort(timed.begin(), timed.end(), [&](std::size_t a, std::size_t b) {
    return *invocations[a].seconds < *invocations[b].seconds;
  });
  std::vector<std::vector<std::size_t>> by_time;
  for (const std::size_t i : timed) {
    // The gap counts from the sitting's first invocation, not from the one before. With a gap of
    // 600 s, starts at 0, 500 and 700 s make two sittings: 700 opens a new one though it is only
    // 200 s after 500.
    if (by_time.empty() ||
        *invocations[i].seconds - *invocations[by_time.back().front()].seconds >= gap_seconds) {
      by_time.emplace_back();
    }
    by_time.back().push_back(i);
  }
  by_time.insert(by_time.end(), sittings.begin(), sittings.end());
  return by_time;
}

std::vector<double> sittingLevels(const std::vector<TimedInvocation>& invocations,
                                  const std::vector<std::vector<std::size_t>>& sittings,
                                  std::size_t figure) {
  std::vector<double> levels;
  levels.reserve(sittings.size());
  for (const auto& sitting : sittings) {
    double sum = 0;
    for (const std::size_t i : sitting) sum += invocations[i].log_ms[figure];
    // A mean of logarithms is the log of the geometric mean. Sittings from sittingsOf hold at
    // least one invocation, so the divisor is not zero.
    levels.push_back(sum / static_cast<double>(sitting.size()));
  }
  return levels;
}

std::optional<Pairing> alternatingPairs(const std::vector<TimedInvocation>& entry,
                                        const std::vector<TimedInvocation>& baseline,
                                        double gap_seconds) {
  struct Placed {
    double seconds;
    bool of_entry;
    std::size_t place;
  };
  std::vector<Placed> merged;
  merged.reserve(entry.size() + baseline.size());
  for (const auto* side : {&entry, &baseline}) {
    for (std::size_t i = 0; i < side->size(); ++i) {
      const std::optional<double>& seconds = (*side)[i].seconds;
      // One invocation without a time could belong anywhere in the alternation, so the pairing is
      // given up as a whole.
      if (!seconds) return std::nullopt;
      merged.push_back({*seconds, side == &entry, i});
    }
  }
  std::stable_sort(merged.begin(), merged.end(),
                   [](const Placed& a, const Placed& b) { return a.seconds < b.seconds; });
  // The runs of one side in time, [first, end) of merged, each invocation begun within
  // gap_seconds of the one before.
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t i = 0; i < merged.size(); ++i) {
    // Here the gap counts from the invocation before, so a long burst stays one run. The first
    // test also keeps i - 1 from being reached at i = 0.
    if (runs.empty() || merged[i].of_entry != merged[runs.back().first].of_entry ||
        merged[i].seconds - merged[i - 1].seconds >= gap_seconds) {
      runs.emplace_back(i, i);
    }
    runs.back().second = i + 1;
  }
  Pairing pairing;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const auto [first, end] = runs[r];
    // A next run within the gap is the other side's: one of the same side starts a new run only
    // when the gap is reached.
    const bool partner = r + 1 < runs.size() &&
                         merged[runs[r + 1].first].seconds - merged[end - 1].seconds < gap_seconds;
    if (!partner) {
      pairing.left_out += end - first;
      continue;
    }
    Pairing::Pair& pair = pairing.pairs.emplace_back();
    for (const auto& [from, to] : {runs[r], runs[r + 1]}) {
      for (std::size_t i = from; i < to; ++i) {
        (merged[i].of_entry ? pair.entry : pair.baseline).push_back(merged[i].place);
      }
    }
    // Both runs are used up, so no invocation is in two pairs: runs A B A B A give two pairs, and
    // the last A is left out.
    ++r;
  }
  // The limit is inclusive: of 12 invocations, 3 may be left out but not 4.
  if (pairing.pairs.size() < kLeastPairs || 4 * pairing.left_out > merged.size()) {
    return std::nullopt;
  }
  return pairing;
}

double pairDifference(const Pairing::Pair& pair, const std::vector<TimedInvocation>& entry,
                      const std::vector<TimedInvocation>& baseline, std::size_t figure) {
  const auto mean = [figure](const std::vector<std::size_t>& places,
                             const std::vector<TimedInvocation>& side) {
    double sum = 0;
    for (const std::size_t i : places) sum += side[i].log_ms[figure];
    return sum / static_cast<double>(places.size());
  };
  // The difference of logs is the log of baseline over entry, positive when the entry took less
  // time: 20 ms against 10 ms gives ln 2, about 0.69. Averaging each half first lets runs of
  // unequal length be paired.
  return mean(pair.baseline, baseline) - mean(pair.entry, entry);
}

}  // namespace nopeustesti
