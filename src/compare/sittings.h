#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "report/export_reader.h"

namespace nopeustesti {

// When the invocations of an entry were made, and which of them share the machine's moment.
// Invocations made minutes apart share the machine's level (here r = 0.7 a minute apart, about
// 0 at ten), so a burst of them measures one moment of the hour, not several: the unit of the
// comparison is the sitting, the invocations begun within a sitting's time of its first (ten
// minutes unless the comparison's settings say otherwise).

// Seconds since 1970 of an ISO 8601 time stamp in UTC ("2027-01-03T15:09:35Z", a fraction of
// the second and an offset such as "+02:00" allowed); nothing for anything else.
std::optional<double> secondsOf(std::string_view timestamp);

// One invocation of an entry: when it began (nothing where its file does not say), the export it
// is of (its place in the exports given), and the logarithms of its figures' medians.
struct TimedInvocation {
  std::optional<double> seconds;
  std::size_t export_place = 0;
  std::array<double, kFigureCount> log_ms{};
};

// Appends the invocations of one export, at place among the exports given, to invocations: one
// of schema 1 (or one made without its invocations' medians) is one invocation at its own time
// stamp. Where any of them has no time, none has: true then.
bool appendTimedInvocations(const MeasurementExport& exported, std::size_t place,
                            std::vector<TimedInvocation>& invocations);

// Each invocation of the exports at places, in their order: an export of schema 1 (or one made
// without its invocations' medians) is one invocation at its own time stamp.
std::vector<TimedInvocation> timedInvocationsOf(const std::vector<MeasurementExport>& exports,
                                                const std::vector<std::size_t>& places);

// The exports at places of which some invocation has no time stamp.
std::vector<std::size_t> exportsWithoutTime(const std::vector<MeasurementExport>& exports,
                                            const std::vector<std::size_t>& places);

// The sittings of an entry's invocations, each the places of its invocations in invocations:
// in order of time, a sitting holding every invocation begun within gap_seconds of its first.
// The invocations of an export without time stamps are a sitting of their own, after the timed.
std::vector<std::vector<std::size_t>> sittingsOf(const std::vector<TimedInvocation>& invocations,
                                                 double gap_seconds);

// Each sitting's level of one figure: the mean of its invocations' logarithms.
std::vector<double> sittingLevels(const std::vector<TimedInvocation>& invocations,
                                  const std::vector<std::vector<std::size_t>>& sittings,
                                  std::size_t figure);

// Two entries' invocations taken in turn on one host (A B A B ..., or bursts of each in turn:
// AAA BBB AAA ...): each run of one entry's invocations in time paired with its neighbouring run
// of the other's, begun within gap_seconds of its end.
struct Pairing {
  // The places of the entry's invocations and of the baseline's in each pair.
  struct Pair {
    std::vector<std::size_t> entry, baseline;
    bool operator==(const Pair&) const = default;
  };
  std::vector<Pair> pairs;
  std::size_t left_out = 0;  // invocations without a partner
};

// The pairing of the two sides' invocations when they alternate: every invocation timed, at
// least kLeastPairs pairs, and at most one invocation in four without a partner; nothing
// otherwise.
inline constexpr std::size_t kLeastPairs = 3;
std::optional<Pairing> alternatingPairs(const std::vector<TimedInvocation>& entry,
                                        const std::vector<TimedInvocation>& baseline,
                                        double gap_seconds);

// The difference of a figure in a pair: the mean of the baseline's log medians less the
// entry's.
double pairDifference(const Pairing::Pair& pair, const std::vector<TimedInvocation>& entry,
                      const std::vector<TimedInvocation>& baseline, std::size_t figure);

}  // namespace nopeustesti
