// CIELAB total differences side by side with LittleCMS on the same random pairs. Each benchmark
// times both in every iteration, alternating which goes first, and reports the nanoseconds per
// pair of each and the ratio lcms_over_huemetry (above 1: the library is faster).

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <random>
#include <vector>

#include "huemetry/ColorLab.h"
#include "krx_testing/SideBySide.h"

namespace {

using huemetry::ColorLab;

struct Pairs {
  std::vector<ColorLab> samples, references;
  std::vector<cmsCIELab> cmsSamples, cmsReferences;
};

const Pairs& randomPairs() {
  static const Pairs pairs = [] {
    constexpr int kCount = 4096;
    Pairs p;
    std::mt19937_64 random(52);
    std::uniform_real_distribution<double> lightness(1.0, 100.0), component(-128.0, 127.0);
    for (int i = 0; i < 2 * kCount; ++i) {
      const ColorLab c(lightness(random), component(random), component(random),
                       huemetry::ColorIlluminantObserver());
      (i % 2 == 0 ? p.samples : p.references).push_back(c);
      (i % 2 == 0 ? p.cmsSamples : p.cmsReferences).push_back(cmsCIELab{c.L, c.a, c.b});
    }
    return p;
  }();
  return pairs;
}

double oursOverAll(const Pairs& p) {
  double sum = 0.0;
  for (std::size_t i = 0; i < p.samples.size(); ++i)
    sum += p.samples[i].distanceFromReference(p.references[i]);
  return sum;
}

template <typename Peer>
double peerOverAll(const Pairs& p, Peer peer) {
  double sum = 0.0;
  for (std::size_t i = 0; i < p.samples.size(); ++i)
    sum += peer(p.cmsSamples[i], p.cmsReferences[i]);
  return sum;
}

template <typename Peer>
void sideBySide(benchmark::State& state, huemetry::ColorLabDifferenceMode mode, Peer peer) {
  const Pairs& p = randomPairs();
  ColorLab::setColorLabDifferenceMode(mode);
  const krx_testing::SideBySideTimes times = krx_testing::timeSideBySide(
      state, [&] { return oursOverAll(p); }, [&] { return peerOverAll(p, peer); });
  krx_testing::reportSideBySide(state, times, static_cast<double>(p.samples.size()),
                                krx_testing::kNanoseconds, "huemetry", "lcms");
  ColorLab::setColorLabDifferenceMode(huemetry::DE_1976);
}

void CIEDE2000(benchmark::State& state) {
  sideBySide(state, huemetry::DE_2000, [](const cmsCIELab& s, const cmsCIELab& r) {
    return cmsCIE2000DeltaE(&s, &r, 1.0, 1.0, 1.0);
  });
}

// LittleCMS weights CIE 1994 by the geometric mean of both chromas with the textile constants;
// the work per pair is the same, so the timing compares like with like.
void CIE94(benchmark::State& state) {
  sideBySide(state, huemetry::DE_1994_TEXTILES,
             [](const cmsCIELab& s, const cmsCIELab& r) { return cmsCIE94DeltaE(&s, &r); });
}

// LittleCMS's CMC takes the reference first.
void CMC(benchmark::State& state) {
  sideBySide(state, huemetry::DE_CMC_ACCEPTABILITY,
             [](const cmsCIELab& s, const cmsCIELab& r) { return cmsCMCdeltaE(&r, &s, 2.0, 1.0); });
}

void CIE76(benchmark::State& state) {
  sideBySide(state, huemetry::DE_1976,
             [](const cmsCIELab& s, const cmsCIELab& r) { return cmsDeltaE(&s, &r); });
}

BENCHMARK(CIEDE2000);
BENCHMARK(CIE94);
BENCHMARK(CMC);
BENCHMARK(CIE76);

}  // namespace

BENCHMARK_MAIN();
