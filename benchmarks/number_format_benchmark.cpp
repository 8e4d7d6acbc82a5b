/*
 * Times the turning of single-precision numbers into text, by defaultNumberForm and by
 * pictureForm, beside two floors that do only a part of that work. The inputs are arrays of 1,024
 * values, filled once before the timed loop from a fixed seed or a formula, so every run converts
 * the same numbers. Each iteration takes the next value, and the result goes to DoNotOptimize so
 * that the compiler can't drop the conversion.
 */
#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

#include "text/number_format.h"

namespace nopeustesti {
namespace {

constexpr std::size_t kValueCount = 1024;  // a power of two: the index wraps with a mask

// Times as a results file holds them: whole hundredths of a second, mostly below a minute.
const std::array<float, kValueCount>& savedTimes() {
  static const std::array<float, kValueCount> values = [] {
    std::array<float, kValueCount> v{};
    std::mt19937 random(1);
    std::uniform_int_distribution<int> hundredths(1, 9999);
    // 1234 hundredths become 12.34. The division is made in long double and narrowed to a single
    // at the end.
    for (float& x : v) x = static_cast<float>(hundredths(random) / 100.0L);
    return v;
  }();
  return values;
}

// Percentages as the progress display shows them during a phase.
const std::array<float, kValueCount>& percentages() {
  static const std::array<float, kValueCount> values = [] {
    std::array<float, kValueCount> v{};
    // Runs from 75.0025 to 99.0025 in steps of 1 and then starts again, so each value has two
    // digits before the point and a small fraction to round away.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = 75.0025f + static_cast<float>(i % 25);
    return v;
  }();
  return values;
}

// Floor: the integer part written as digits, no rounding decision, no layout.
NumberText integerDigits(float value) {
  // The cast drops the fraction, so 76.0025 gives 76; the value must be at least 0 and below 2^32,
  // as the percentages are.
  NumberText text;
  auto whole = static_cast<std::uint32_t>(value);
  // Ten places hold the longest 32-bit number, 4294967295. The digits come out last first, "67"
  // for 76, and are then copied backwards.
  char reversed[10];
  int count = 0;
  // The test comes after the first digit, so 0 is still written as "0".
  do {
    reversed[count++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  while (count > 0) text.bytes[text.length++] = reversed[--count];
  return text;
}

void BM_DefaultNumberForm(benchmark::State& state) {
  const auto& values = savedTimes();
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index without a division: 1023 stays, 1024 becomes 0.
    NumberText text = defaultNumberForm(values[i++ & (kValueCount - 1)]);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_DefaultNumberForm);

void BM_DefaultNumberFormRandomBits(benchmark::State& state) {
  // Random bit patterns spread the values over all exponents and both signs, from tiny to huge,
  // where savedTimes() stays within 0.01 to 99.99.
  static const std::array<float, kValueCount> values = [] {
    std::array<float, kValueCount> v{};
    std::mt19937 random(2);
    for (float& x : v) {
      do {
        // The generator's result type may be wider than 32 bits, and bit_cast needs equal sizes.
        // Infinities and NaNs, about 1 pattern in 256, are drawn again.
        x = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
      } while (!std::isfinite(x));
    }
    return v;
  }();
  std::size_t i = 0;
  for (auto _ : state) {
    NumberText text = defaultNumberForm(values[i++ & (kValueCount - 1)]);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_DefaultNumberFormRandomBits);

void BM_PictureFormPercent(benchmark::State& state) {
  const auto& values = percentages();
  std::size_t i = 0;
  for (auto _ : state) {
    NumberText text = pictureForm("###", values[i++ & (kValueCount - 1)]);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_PictureFormPercent);

void BM_PictureFormTwoDecimals(benchmark::State& state) {
  const auto& values = savedTimes();
  std::size_t i = 0;
  for (auto _ : state) {
    NumberText text = pictureForm("##.##", values[i++ & (kValueCount - 1)]);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_PictureFormTwoDecimals);

void BM_NumberFloorIntegerDigits(benchmark::State& state) {
  // The same values as BM_PictureFormPercent, so the difference between the two is the cost of
  // rounding and layout.
  const auto& values = percentages();
  std::size_t i = 0;
  for (auto _ : state) {
    NumberText text = integerDigits(values[i++ & (kValueCount - 1)]);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_NumberFloorIntegerDigits);

// Floor: storing a text of the length of a typical default form (" 12.34 ").
void BM_NumberFloorByteStore(benchmark::State& state) {
  for (auto _ : state) {
    NumberText text;
    // Seven bytes without the closing zero; the length field alone marks the end of the text.
    std::memcpy(text.bytes.data(), " 12.34 ", 7);
    text.length = 7;
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_NumberFloorByteStore);

}  // namespace
}  // namespace nopeustesti
