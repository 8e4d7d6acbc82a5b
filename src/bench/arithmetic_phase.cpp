#include <cmath>

#include "bench/opaque.h"
#include "bench/progress.h"
#include "bench/workloads.h"

namespace nopeustesti {

namespace {

// The six results of one block. Nothing reads them; each is stored all the same.
struct BlockResults {
  float truncatedQuotient;
  float constant;
  float trigonometricSum;
  float eighthRoot;
  float randomTangent;
  float absoluteTangent;
};

// Every argument goes through unknown(), so that no operation can be worked out at compile time
// or shared between the four blocks of an iteration. The sine, cosine and tangent of 0.5 each
// take their own: given one value, GCC turns the sine and the cosine into a single sincosl call,
// one library call fewer in every block and about 9 % less time for the phase on a Zen 5. The
// callgrind test of the workloads counts the sines and the cosines apart.
inline void arithmeticBlock(Console& console, BlockResults& results) {
  const Extended r = console.nextRandom();
  results.truncatedQuotient = static_cast<float>(
      integerPart(r * unknown(Extended{12342345.0}) / unknown(Extended{22343456.0})));
  keep(results.truncatedQuotient);

  results.constant = unknown(616436928.0f);
  keep(results.constant);

  results.trigonometricSum =
      static_cast<float>(std::sin(Extended{unknown(0.5f)}) + std::cos(Extended{unknown(0.5f)}) +
                         std::tan(Extended{unknown(0.5f)}));
  keep(results.trigonometricSum);

  results.eighthRoot =
      static_cast<float>(std::sqrt(std::sqrt(std::sqrt(unknown(Extended{2123000.0})))));
  keep(results.eighthRoot);

  // The draw that takes an argument: a positive one changes nothing about the draw.
  results.randomTangent = static_cast<float>(std::tan(Extended{console.nextRandom(0.2801403f)}));
  keep(results.randomTangent);

  results.absoluteTangent =
      static_cast<float>(std::fabs(std::tan(Extended{unknown(2225.531022568051)})));
  keep(results.absoluteTangent);
}

}  // namespace

void arithmeticPhase(Console& console) {
  BlockResults results{};
  float i = 0;
  do {
    i = unknownCounter(i + 1);
    arithmeticBlock(console, results);
    arithmeticBlock(console, results);
    arithmeticBlock(console, results);
    arithmeticBlock(console, results);
    if (isMultipleOf(i, 2000)) updateProgress(console, static_cast<float>(Extended{i} / 2000));
  } while (i != 50000.0);
}

}  // namespace nopeustesti
