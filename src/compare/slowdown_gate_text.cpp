/*
 * Prints the outcome of a slowdown gate to a stream as translated text: the rule being applied, a
 * line for each failing entry, a line for each undecided one, and a closing verdict. Nothing is
 * decided here; the lists come sorted in the gate. Labels are looked up in the comparison by the
 * index each gate entry carries, so the comparison passed in must be the one the gate was made
 * from, with its entries in the same order.
 */
#include <string>

#include "compare/comparison_reports.h"
#include "text/messages.h"
#include "text/terminal_text.h"

namespace nopeustesti {

namespace {

// "5 %", "2.5 %": the slowdown as it was given.
std::string percentText(double percent) {
  return formatted("%g %%", percent);
}

std::string labelOf(const Comparison& comparison, const SlowdownGate::Entry& entry) {
  return withControlBytesEscaped(comparison.entries[entry.entry].label);
}

// "0.48–0.52", or the ratio alone where it has no interval.
std::string ratioWithInterval(const SlowdownGate::Entry& entry) {
  std::string text = ratioText(entry.speed_ratio);
  // Both bounds have to be there: with just one of them the bare ratio is printed.
  if (entry.speed_ratio_low && entry.speed_ratio_high) {
    text += " (" + ratioText(*entry.speed_ratio_low) + "\u2013" +
            ratioText(*entry.speed_ratio_high) + ")";
  }
  return text;
}

}  // namespace

void writeSlowdownGateText(const SlowdownGate& gate, const Comparison& comparison, std::FILE* out) {
  const std::string baseline = withControlBytesEscaped(comparison.baselineEntry().label);
  const std::string percent = percentText(gate.percent);
  std::fputs("\n", out);
  // The limit is shown to three decimals: at 25 percent it is 1 / 1.25, printed as 0.800.
  std::fprintf(out,
               tr("Slowdown gate (--fail-slower): an entry fails when it is slower than %s by "
                  "more than %s in the whole run, its speed ratio's interval wholly below "
                  "%.3f\n"),
               baseline.c_str(), percent.c_str(), gate.ratio_limit);
  for (const SlowdownGate::Entry& entry : gate.failing) {
    std::fprintf(out, tr("Fails: %s, speed ratio %s\n"), labelOf(comparison, entry).c_str(),
                 ratioWithInterval(entry).c_str());
  }
  for (const SlowdownGate::Entry& entry : gate.undecided) {
    std::fprintf(out,
                 tr("Cannot tell: %s, speed ratio %s without an interval (a single invocation "
                    "or sitting on a side), so it does not fail the gate\n"),
                 labelOf(comparison, entry).c_str(), ratioText(entry.speed_ratio).c_str());
  }
  // The order of these tests matters. A failure outranks undecided entries, and a gate with
  // nothing in it must be caught before the last branch, which would report it as a pass. With 1
  // entry failing and 2 undecided, the verdict counts the 1, and the 2 have just their own lines
  // above.
  if (gate.failed()) {
    std::fprintf(out,
                 trPlural("The gate fails: %zu entry is slower than %s by more than %s (exit "
                          "status %d)\n",
                          "The gate fails: %zu entries are slower than %s by more than %s (exit "
                          "status %d)\n",
                          gate.failing.size()),
                 gate.failing.size(), baseline.c_str(), percent.c_str(), kExitSlowerThanAllowed);
  } else if (gate.gatedNothing()) {
    std::fprintf(out, "%s\n",
                 tr("The gate had nothing to compare: every export is of the baseline's entry "
                    "(give the builds descriptions of their own, or use --no-pool)"));
  } else if (!gate.undecided.empty()) {
    std::fprintf(
        out,
        trPlural("The gate passes, but it could not tell %zu entry\n",
                 "The gate passes, but it could not tell %zu entries\n", gate.undecided.size()),
        gate.undecided.size());
  } else {
    std::fprintf(out,
                 tr("The gate passes: no entry is shown to be slower than %s by more than %s\n"),
                 baseline.c_str(), percent.c_str());
  }
}

}  // namespace nopeustesti
