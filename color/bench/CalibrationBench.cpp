// Calibration of raw device measures and the matrix fit. The measure road is timed side by side
// with a peer road that does the same corrections and root-polynomial terms but leaves the
// L*a*b* to XYZ step to LittleCMS; it reports samples per second, the ratio to the goal of 5
// million samples per second on one core (goal_ratio, 1 or more meets it) and
// peer_over_huemetry (above 1: the library is faster). The fit is timed for 10, 24 and 32 targets.

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "huemetry/CalibrationParameters.h"
#include "krx_testing/ScopedWorkingFolder.h"
#include "krx_testing/SideBySide.h"
#include "krx_testing/huemetry/CalibrationFixtures.h"

namespace {

using namespace huemetry;

constexpr double kGoalSamplesPerSecond = 5e6;

// The chart calibration of the tests, with a uniformity target, fitted under D65 / 2 degree.
CalibrationParameters fittedChartCalibration() {
  CalibrationParameters p = calibration_fixtures::chartCalibration();
  p.calibrationData.uniformityTargetIndex = 18;
  p.computeCalibrationParameters(ColorIlluminantObserver());
  return p;
}

const std::vector<ColorADC>& randomMeasures() {
  static const std::vector<ColorADC> measures = [] {
    std::mt19937_64 random(52);
    std::uniform_int_distribution<int> counts(0, 32000);
    std::uniform_real_distribution<double> temperatures(10.0, 45.0);
    std::vector<ColorADC> m;
    for (int i = 0; i < 4096; ++i)
      m.emplace_back(counts(random), counts(random), counts(random), temperatures(random));
    return m;
  }();
  return measures;
}

double oursOverAll(CalibrationParameters& p, const std::vector<ColorADC>& measures) {
  double sum = 0.0;
  for (const ColorADC& m : measures) sum += p.calibrateDeviceMeasure(m).Y;
  return sum;
}

// The same corrections and terms, with LittleCMS's L*a*b* to XYZ.
double peerOverAll(CalibrationParameters& p, const std::vector<ColorADC>& measures) {
  const cmsCIEXYZ white{0.95042855, 1.0, 1.08890037};
  double sum = 0.0;
  for (const ColorADC& m : measures) {
    const ColorGeneric f =
        p.temperatureDriftParameters.getTemperatureDriftScalingFactor(m.temperature);
    const double v[3] = {((m.adc1 * f.component1 - p.targetCorrectionOffset.component1) *
                          p.targetCorrectionFactor.component1) *
                             p.uniformityFactor.component1,
                         ((m.adc2 * f.component2 - p.targetCorrectionOffset.component2) *
                          p.targetCorrectionFactor.component2) *
                             p.uniformityFactor.component2,
                         ((m.adc3 * f.component3 - p.targetCorrectionOffset.component3) *
                          p.targetCorrectionFactor.component3) *
                             p.uniformityFactor.component3};
    const double r = v[0] > 0 ? v[0] : 0, g = v[1] > 0 ? v[1] : 0, b = v[2] > 0 ? v[2] : 0;
    const double t[10] = {r,
                          g,
                          b,
                          std::pow(r, 1.0 / 3),
                          std::pow(g, 1.0 / 3),
                          std::pow(b, 1.0 / 3),
                          std::pow(r * g, 1.0 / 6),
                          std::pow(g * b, 1.0 / 6),
                          std::pow(r * b, 1.0 / 6),
                          1.0};
    double lab[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      for (int j = 0; j < 10; ++j) lab[k] += p.calibrationMatrix.matrix[k][j] * t[j];
    }
    const cmsCIELab in{lab[0], lab[1], lab[2]};
    cmsCIEXYZ out;
    cmsLab2XYZ(&white, &out, &in);
    sum += out.Y * 100;
  }
  return sum;
}

void CalibrateDeviceMeasure(benchmark::State& state) {
  CalibrationParameters p = fittedChartCalibration();
  const std::vector<ColorADC>& measures = randomMeasures();
  const krx_testing::SideBySideTimes t = krx_testing::timeSideBySide(
      state, [&] { return oursOverAll(p, measures); }, [&] { return peerOverAll(p, measures); });
  const double samples =
      static_cast<double>(state.iterations()) * static_cast<double>(measures.size());
  const double oursSeconds = t.oursSeconds;
  const double theirsSeconds = t.theirsSeconds;
  const double perSecond = oursSeconds > 0.0 ? samples / oursSeconds : 0.0;
  state.counters["samples_per_second"] = perSecond;
  state.counters["goal_ratio"] = perSecond / kGoalSamplesPerSecond;
  state.counters["peer_over_huemetry"] = oursSeconds > 0.0 ? theirsSeconds / oursSeconds : 0.0;
}

// The whole calibration, fit included, of n targets listed in a target file (the only set that
// holds more than 24): the chart's references, repeated with a small change past 24.
void Fit(benchmark::State& state) {
  const int targets = static_cast<int>(state.range(0));
  const krx_testing::ScopedWorkingFolder folder;
  const CalibrationData chart(TARGETS_CHART_24, 0);
  std::string text;
  ColorADC measures[32];
  bool enabled[32];
  for (int i = 0; i < targets; ++i) {
    const ColorXYZ& r = chart.calibrationTargets[i % 24];
    const double change = i < 24 ? 1.0 : 0.97;
    char line[64];
    std::snprintf(line, sizeof line, "%d,T,0,%.6f,%.6f,%.6f\n", i, r.X * change, r.Y * change,
                  r.Z * change);
    text += line;
    measures[i] = ColorADC(static_cast<int>(r.X * change * 300 + 40 + 7 * i),
                           static_cast<int>(r.Y * change * 290 + 35),
                           static_cast<int>(r.Z * change * 120 + 20 + (i % 5)), 25.0 + 0.1 * i);
    enabled[i] = true;
  }
  folder.write("calibrationTarget.ini", text);

  CalibrationParameters p;
  p.calibrationData = CalibrationData(TARGETS_FROM_FILE, 0);
  p.calibrationData.setDeviceMeasures(measures, enabled, static_cast<unsigned int>(targets));
  p.calibrationData.calibrationTargetMeasures =
      TargetMeasures(ColorADC(40, 35, 20, 24.0), ColorADC(30000, 29000, 12000, 26.0));
  for (auto _ : state) {
    p.computeCalibrationParameters(ColorIlluminantObserver());
    benchmark::DoNotOptimize(p.calibrationMatrix.matrix[0][0]);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(CalibrateDeviceMeasure);
BENCHMARK(Fit)->Arg(10)->Arg(24)->Arg(32);

}  // namespace

BENCHMARK_MAIN();
