// One custom color space conversion per call, for a two-formula space (lightness and chroma of
// L*a*b*), side by side with the same two formulas written in C++. Reports the nanoseconds per
// conversion of each, their ratio native_over_custom (below 1: the formulas are slower than
// C++), and target_over_custom: the 1 µs goal over the measured time (above 1: within the goal).

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "huemetry/CustomColorSpace.h"
#include "krx_testing/SideBySide.h"
#include "krx_testing/TemporaryFolder.h"

namespace {

using huemetry::ColorGeneric;
using huemetry::CustomColorSpace;

// The space of a custom color space file holding `text`.
CustomColorSpace loadedSpace(const std::string& text) {
  const krx_testing::TemporaryFolder folder;
  const std::string path = folder.write("space.txt", text);
  CustomColorSpace loaded;
  loaded.loadSettings(path.c_str());
  return loaded;
}

const CustomColorSpace& lightnessAndChroma() {
  static const CustomColorSpace space = loadedSpace(
      "SOURCE_COLOR_SPACE 2\nCOLOR_SPACE_NAME Lightness and chroma\n"
      "COORDINATE_CONVERSION a\nCOORDINATE_CONVERSION sqrt(b^2 + c^2)\n");
  return space;
}

const std::vector<ColorGeneric>& randomLab() {
  static const std::vector<ColorGeneric> colors = [] {
    std::mt19937_64 random(110);
    std::uniform_real_distribution<double> lightness(0.0, 100.0), component(-128.0, 127.0);
    std::vector<ColorGeneric> out;
    for (int i = 0; i < 1024; ++i)
      out.emplace_back(lightness(random), component(random), component(random));
    return out;
  }();
  return colors;
}

double customOverAll(const CustomColorSpace& space, const std::vector<ColorGeneric>& colors) {
  double sum = 0.0;
  for (const ColorGeneric& c : colors) sum += space.fromSourceColor(c).component2;
  return sum;
}

double nativeOverAll(const std::vector<ColorGeneric>& colors) {
  double sum = 0.0;
  for (const ColorGeneric& c : colors) {
    benchmark::DoNotOptimize(c.component1);
    sum += std::sqrt(c.component2 * c.component2 + c.component3 * c.component3);
  }
  return sum;
}

void TwoFormulaConversion(benchmark::State& state) {
  const CustomColorSpace& space = lightnessAndChroma();
  const std::vector<ColorGeneric>& colors = randomLab();
  const krx_testing::SideBySideTimes times = krx_testing::timeSideBySide(
      state, [&] { return customOverAll(space, colors); }, [&] { return nativeOverAll(colors); });
  const double perIteration = static_cast<double>(colors.size());
  krx_testing::reportSideBySide(state, times, perIteration, krx_testing::kNanoseconds, "custom",
                                "native");
  const double customNs = state.counters["custom_ns"];
  state.counters["target_over_custom"] = customNs > 0.0 ? 1000.0 / customNs : 0.0;
}

// A formula with a loop of eight turns, whose loop bound is checked on every turn, side by side
// with the same loop in C++: native_over_custom shows what a formula that loops costs.
const CustomColorSpace& weightedSum() {
  static const CustomColorSpace space = loadedSpace(
      "SOURCE_COLOR_SPACE 2\n"
      "COORDINATE_CONVERSION c := 0; for (b := 0; b < 8; b += 1) { c += a * b }; c\n");
  return space;
}

double loopingCustomOverAll(const CustomColorSpace& space,
                            const std::vector<ColorGeneric>& colors) {
  double sum = 0.0;
  for (const ColorGeneric& c : colors) sum += space.fromSourceColor(c).component1;
  return sum;
}

double loopingNativeOverAll(const std::vector<ColorGeneric>& colors) {
  double sum = 0.0;
  for (const ColorGeneric& c : colors) {
    double weighted = 0.0;
    for (int turn = 0; turn < 8; ++turn) benchmark::DoNotOptimize(weighted += c.component1 * turn);
    sum += weighted;
  }
  return sum;
}

void LoopingFormulaConversion(benchmark::State& state) {
  const CustomColorSpace& space = weightedSum();
  const std::vector<ColorGeneric>& colors = randomLab();
  const krx_testing::SideBySideTimes times = krx_testing::timeSideBySide(
      state, [&] { return loopingCustomOverAll(space, colors); },
      [&] { return loopingNativeOverAll(colors); });
  krx_testing::reportSideBySide(state, times, static_cast<double>(colors.size()),
                                krx_testing::kNanoseconds, "custom", "native");
}

// Several threads converting with one loaded space: each borrows its own compiled copy.
void TwoFormulaConversionThreads(benchmark::State& state) {
  const CustomColorSpace& space = lightnessAndChroma();
  const std::vector<ColorGeneric>& colors = randomLab();
  for (auto _ : state) benchmark::DoNotOptimize(customOverAll(space, colors));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(colors.size()));
}

BENCHMARK(TwoFormulaConversion);
BENCHMARK(LoopingFormulaConversion);
BENCHMARK(TwoFormulaConversionThreads)->ThreadRange(1, 4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
