/*
 * Draws a pixel, a line, a box and a circle in each of 5000 steps, the line and box reaching back
 * to the point of the step before. Every 50th step reports progress and polls for Esc.
 */
#include "bench/opaque.h"
#include "bench/progress.h"
#include "bench/workloads.h"

namespace nopeustesti {

void graphicsPhase(Console& console) {
  float step = 0;
  float previous_x = 100;
  float previous_y = 100;
  do {
    step = unknownCounter(step + 1);
    const float x = static_cast<float>(Extended{console.nextRandom()} * 640);
    const float y = static_cast<float>(Extended{console.nextRandom()} * 430 + 50);
    const float colour = static_cast<float>(integerPart(Extended{console.nextRandom()} * 16));
    console.setColor(wholeNumber(colour));
    console.setPixel(x, y);
    console.drawLine(x, y, previous_x, previous_y);
    console.drawBox(x, y, previous_x, previous_y);
    previous_x = x;
    previous_y = y;
    // The progress call sets colour 10, so this step's circle is drawn light green.
    if (isMultipleOf(step, 50)) {
      // Step 50 gives 25.25 and step 5000 gives 50, the second quarter of the run.
      updateProgress(console, static_cast<float>(Extended{step} / 200 + 25));
    }
    console.drawCircle(x, static_cast<float>(Extended{y} + 50), 50);
  } while (step != 5000);
}

}  // namespace nopeustesti
