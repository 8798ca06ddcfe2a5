// One custom color space conversion per call, for a two-formula space (lightness and chroma of
// L*a*b*), side by side with the same two formulas written in C++. Reports the nanoseconds per
// conversion of each, their ratio custom_over_native, and target_over_custom: the 1 µs goal over
// the measured time (above 1: within the goal).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "huemetry/CustomColorSpace.h"

namespace {

using huemetry::ColorGeneric;
using huemetry::CustomColorSpace;
using Clock = std::chrono::steady_clock;

const CustomColorSpace& lightnessAndChroma() {
  static const CustomColorSpace space = [] {
    char path[] = "/tmp/huemetry-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) std::abort();
    const std::string text =
        "SOURCE_COLOR_SPACE 2\nCOLOR_SPACE_NAME Lightness and chroma\n"
        "COORDINATE_CONVERSION a\nCOORDINATE_CONVERSION sqrt(b^2 + c^2)\n";
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    close(fd);
    CustomColorSpace loaded;
    loaded.loadSettings(path);
    unlink(path);
    return loaded;
  }();
  return space;
}

const std::vector<ColorGeneric>& randomLab() {
  static const std::vector<ColorGeneric> colors = [] {
    std::mt19937_64 random(110);
    std::uniform_real_distribution<double> lightness(0.0, 100.0), component(-128.0, 127.0);
    std::vector<ColorGeneric> out;
    for (int i = 0; i < 1024; ++i) out.emplace_back(lightness(random), component(random), component(random));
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
  Clock::duration custom{}, native{};
  bool customFirst = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const auto start = Clock::now();
      if (customFirst == (turn == 0)) {
        benchmark::DoNotOptimize(customOverAll(space, colors));
        custom += Clock::now() - start;
      } else {
        benchmark::DoNotOptimize(nativeOverAll(colors));
        native += Clock::now() - start;
      }
    }
    customFirst = !customFirst;
  }
  const double conversions = static_cast<double>(state.iterations()) * static_cast<double>(colors.size());
  const double customNs = std::chrono::duration<double, std::nano>(custom).count() / conversions;
  const double nativeNs = std::chrono::duration<double, std::nano>(native).count() / conversions;
  state.counters["custom_ns"] = customNs;
  state.counters["native_ns"] = nativeNs;
  state.counters["custom_over_native"] = nativeNs > 0.0 ? customNs / nativeNs : 0.0;
  state.counters["target_over_custom"] = customNs > 0.0 ? 1000.0 / customNs : 0.0;
}

// Several threads converting with one loaded space: each borrows its own compiled copy.
void TwoFormulaConversionThreads(benchmark::State& state) {
  const CustomColorSpace& space = lightnessAndChroma();
  const std::vector<ColorGeneric>& colors = randomLab();
  for (auto _ : state) benchmark::DoNotOptimize(customOverAll(space, colors));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(colors.size()));
}

BENCHMARK(TwoFormulaConversion);
BENCHMARK(TwoFormulaConversionThreads)->ThreadRange(1, 4)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
