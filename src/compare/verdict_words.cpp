/*
 * Builds the phrases that tell what a verdict was tested on and how small a difference the test
 * could have found. The functions keep no state: each formats its arguments into a new string, and
 * most wording goes through the translation calls first. The units and reach texts both choose
 * between pairs, invocations and sittings, so a change to that choice belongs in both.
 */
#include "compare/verdict_words.h"

#include <cmath>
#include <optional>

#include "text/messages.h"

namespace nopeustesti {

std::string percentText(double share) {
  // The fixed four decimals guarantee a point, which stops the zero stripping before the whole
  // part: 1.0 gives "100.0000", then "100.", then "100".
  std::string text = formatted("%.4f", share * 100);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string sittingText(double seconds) {
  // Only exact multiples of 60 become minutes: 600 gives 10 minutes, 90 stays 90 seconds.
  if (seconds >= 60 && std::fmod(seconds, 60) == 0) {
    const unsigned long minutes = static_cast<unsigned long>(seconds / 60);
    return formatted(trPlural("%lu minute", "%lu minutes", minutes), minutes);
  }
  const unsigned long whole = static_cast<unsigned long>(std::lround(seconds));
  return formatted(trPlural("%lu second", "%lu seconds", whole), whole);
}

std::string unitsText(const ComparisonEntry& entry, const ComparisonEntry& baseline) {
  if (entry.test == VerdictTest::Paired) {
    std::string text = formatted(trPlural("%zu pair of invocations", "%zu pairs of invocations",
                                          static_cast<unsigned long>(entry.pairs)),
                                 entry.pairs);
    if (entry.unpaired_invocations > 0) {
      text += formatted(tr(", %zu left out"), entry.unpaired_invocations);
    }
    return text;
  }
  const std::string invocations =
      formatted(tr("%zu and %zu invocations"), entry.invocations, baseline.invocations);
  // Both sides must have one invocation per sitting; if either shares a sitting, the sittings are
  // named for both.
  if (entry.sittings == entry.invocations && baseline.sittings == baseline.invocations) {
    return invocations;
  }
  return formatted(tr("%s in %zu and %zu sittings"), invocations.c_str(), entry.sittings,
                   baseline.sittings);
}

std::string reachText(const Comparison& comparison, const ComparisonEntry& entry,
                      const FigureComparison& figure) {
  const ComparisonEntry& baseline = comparison.baselineEntry();
  const bool paired = entry.test == VerdictTest::Paired;
  const bool spread =
      entry.sittings == entry.invocations && baseline.sittings == baseline.invocations;
  std::string text;
  if (figure.detectable_difference_pct) {
    // Rounded up so that the text does not claim a finer reach than was computed: 18.2 is shown as
    // 19.
    const double pct = std::ceil(*figure.detectable_difference_pct);
    if (paired) {
      text += formatted(tr("; differences under %.0f %% cannot be found with %zu pairs"), pct,
                        entry.pairs);
    } else if (spread) {
      text += formatted(tr("; differences under %.0f %% cannot be found with %zu and %zu "
                           "invocations"),
                        pct, entry.invocations, baseline.invocations);
    } else {
      text += formatted(tr("; differences under %.0f %% cannot be found with %zu and %zu sittings"),
                        pct, entry.sittings, baseline.sittings);
    }
  }
  // The next step down that it cannot reach, and what reaching it takes.
  const bool tenth_out_of_reach =
      !figure.detectable_difference_pct || *figure.detectable_difference_pct > 10;
  // The unrounded figure picks the step: 10.3 or no figure asks for 10 %, 7.2 asks for 5 %, and 5
  // or less asks for nothing. A missing count for 10 % does not fall back to 5 %.
  std::optional<std::size_t> needed;
  int step = 10;
  if (tenth_out_of_reach && figure.invocations_for_10_pct) {
    needed = figure.invocations_for_10_pct;
  } else if (!tenth_out_of_reach && *figure.detectable_difference_pct > 5 &&
             figure.invocations_for_5_pct) {
    needed = figure.invocations_for_5_pct;
    step = 5;
  }
  if (!needed) return text;
  if (paired) return text + formatted(tr("; %d %% needs %zu pairs"), step, *needed);
  return text + formatted(tr("; %d %% needs %zu each, at least %s apart"), step, *needed,
                          sittingText(comparison.sitting_seconds).c_str());
}

}  // namespace nopeustesti
