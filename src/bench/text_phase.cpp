/*
 * Prints a word at 10000 random places in random colours, taking the run from 75 to 100 percent.
 * The figure is redrawn at every step, the bar and the Esc poll come only every 400th.
 */
#include "bench/opaque.h"
#include "bench/progress.h"
#include "bench/workloads.h"

namespace nopeustesti {

void textPhase(Console& console) {
  for (float step = 1; unknownCounter(step) <= 10000; step = step + 1) {
    // Column, row and colour always take the random numbers in this order.
    const float column = static_cast<float>(integerPart(Extended{console.nextRandom()} * 76) + 1);
    // For draws from 0 up to but not including 1, rows run from 5 to 28, below the header and bar.
    const float row = static_cast<float>(integerPart(Extended{console.nextRandom()} * 24) + 5);
    const float colour = static_cast<float>(integerPart(Extended{console.nextRandom()} * 16));
    console.setColor(wholeNumber(colour));
    console.locate(wholeNumber(row), wholeNumber(column));
    console.printText("Test", LineEnd::Yes);
    const float percent = static_cast<float>(Extended{step} / 400 + 75);
    showPercent(console, percent);
    if (isMultipleOf(step, 400)) {
      showBar(console, percent);
      pollAbort(console);
    }
  }
}

}  // namespace nopeustesti
