// The least-squares fit of the calibration matrix, on targets synthesised through a known
// matrix: their L*a*b* become XYZ through LittleCMS and reach the fit through a target file.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "huemetry/CalibrationParameters.h"
#include "krx_testing/ScopedWorkingFolder.h"
#include "krx_testing/huemetry/CalibrationFixtures.h"

using namespace huemetry;
using krx_testing::ScopedWorkingFolder;

namespace {

// The white of D65 / 2 degree on the scale Y = 1, as the library holds it.
const cmsCIEXYZ kD65TwoDegreeWhite{0.95042855, 1.0, 1.08890037};

// A known matrix: rows L*, a*, b* over the terms r, g, b, their cube roots, the sixth roots of
// rg, gb, rb and 1.
const double kKnownMatrix[3][10] = {
    {0.21, 0.35, 0.04, 2.5, 3.1, -1.2, 0.8, -0.6, 1.1, 4.0},
    {0.45, -0.52, 0.03, 1.7, -2.9, 0.4, -0.3, 0.9, -1.4, -3.0},
    {0.08, 0.27, -0.41, -1.1, 2.2, -2.6, 1.3, -0.7, 0.5, 6.5},
};

// Ten terms, written out independently of the library.
std::vector<double> terms(double r, double g, double b) {
  return {r,
          g,
          b,
          std::cbrt(r),
          std::cbrt(g),
          std::cbrt(b),
          std::pow(r * g, 1.0 / 6),
          std::pow(g * b, 1.0 / 6),
          std::pow(r * b, 1.0 / 6),
          1.0};
}

struct Target {
  int counts[3];
  double lab[3];
};

// Device counts on a deterministic scatter over 5 to 200 per channel; `noise` adds a known
// disturbance to the L*a*b* so that the fit can't meet every target.
std::vector<Target> synthesise(int n, double noise) {
  std::vector<Target> targets;
  unsigned int state = 12345;
  auto next = [&state]() {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % 196) + 5;
  };
  for (int i = 0; i < n; ++i) {
    Target t;
    for (int& c : t.counts) c = next();
    const std::vector<double> x = terms(t.counts[0], t.counts[1], t.counts[2]);
    for (int k = 0; k < 3; ++k) {
      t.lab[k] = 0.0;
      for (int j = 0; j < 10; ++j) t.lab[k] += kKnownMatrix[k][j] * x[j];
      t.lab[k] += noise * std::sin(7.0 * i + k);
    }
    targets.push_back(t);
  }
  return targets;
}

// One target file line per target, X, Y, Z (scale 100) from LittleCMS's L*a*b* to XYZ.
std::string targetFile(const std::vector<Target>& targets) {
  std::string text;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const cmsCIELab lab{targets[i].lab[0], targets[i].lab[1], targets[i].lab[2]};
    cmsCIEXYZ xyz;
    cmsLab2XYZ(&kD65TwoDegreeWhite, &xyz, &lab);
    char line[128];
    std::snprintf(line, sizeof line, "%zu,T,0,%.15g,%.15g,%.15g\n", i, xyz.X * 100, xyz.Y * 100,
                  xyz.Z * 100);
    EXPECT_LE(std::string(line).size(), 63u);
    text += line;
  }
  return text;
}

// Drift factors 1 at every temperature and a black/white reference of 0 and 1000 counts: the
// corrected values are the raw counts themselves. Set after calibrationData is assigned, which
// takes the black/white pair of the value assigned.
void neutralCorrections(CalibrationParameters& p) {
  p.temperatureDriftParameters = calibration_fixtures::flatDrift();
  p.calibrationData.calibrationTargetMeasures =
      TargetMeasures(ColorADC(0, 0, 0, 25.0), ColorADC(1000, 1000, 1000, 25.0));
}

CalibrationParameters calibrationFromFile(const ScopedWorkingFolder& folder,
                                          const std::vector<Target>& targets) {
  folder.write("calibrationTarget.ini", targetFile(targets));
  CalibrationParameters p;
  p.calibrationData = CalibrationData(TARGETS_FROM_FILE, 0);
  neutralCorrections(p);
  EXPECT_EQ(targets.size(), p.calibrationData.totTargets);
  std::vector<ColorADC> measures;
  for (const Target& t : targets)
    measures.emplace_back(t.counts[0], t.counts[1], t.counts[2], 25.0);
  bool flags[32];
  for (bool& f : flags) f = true;
  p.calibrationData.setDeviceMeasures(measures.data(), flags,
                                      static_cast<unsigned int>(targets.size()));
  return p;
}

const ColorIlluminantObserver d65TwoDegree(ILLUMINANT_D65, OBSERVER_2_DEG);

}  // namespace

TEST(CalibrationFit, RecoversAKnownMatrixFrom24And32Targets) {
  for (int n : {24, 32}) {
    ScopedWorkingFolder folder;
    CalibrationParameters p = calibrationFromFile(folder, synthesise(n, 0.0));
    p.computeCalibrationParameters(d65TwoDegree);
    for (int k = 0; k < 3; ++k) {
      for (int j = 0; j < 10; ++j) {
        EXPECT_NEAR(kKnownMatrix[k][j], p.calibrationMatrix.matrix[k][j], 1e-6)
            << n << " targets, row " << k << " term " << j;
      }
    }
    EXPECT_TRUE(p.calibrationMatrix.illuminantObserver == d65TwoDegree);
  }
}

// With disturbed targets the fit is the least-squares one: the residual is orthogonal to every
// column of A, A^T (B - A X) = 0.
TEST(CalibrationFit, ResidualIsOrthogonalToTheTerms) {
  ScopedWorkingFolder folder;
  const std::vector<Target> targets = synthesise(24, 0.5);
  CalibrationParameters p = calibrationFromFile(folder, targets);
  p.computeCalibrationParameters(d65TwoDegree);
  double largestResidual = 0.0;
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 10; ++j) {
      double dot = 0.0;
      double scale = 0.0;
      for (const Target& t : targets) {
        const std::vector<double> x = terms(t.counts[0], t.counts[1], t.counts[2]);
        double fitted = 0.0;
        for (int m = 0; m < 10; ++m) fitted += p.calibrationMatrix.matrix[k][m] * x[m];
        const double residual = t.lab[k] - fitted;
        largestResidual = std::max(largestResidual, std::fabs(residual));
        dot += x[j] * residual;
        scale += std::fabs(x[j]) * 0.5;
      }
      EXPECT_NEAR(0.0, dot / scale, 1e-8) << "row " << k << " term " << j;
    }
  }
  EXPECT_GT(largestResidual, 0.05);  // the disturbance really left residuals
}

// Three targets leave the normal matrix singular; the fit still meets each of them.
TEST(CalibrationFit, ThreeTargetSetReproducesItsTargets) {
  CalibrationParameters p;
  p.calibrationData = CalibrationData(TARGETS_SET_3, 0);
  neutralCorrections(p);
  const ColorADC measures[3] = {ColorADC(30000, 32000, 29000, 25.0), ColorADC(900, 1000, 800, 25.0),
                                ColorADC(18000, 21000, 11000, 25.0)};
  const bool enabled[3] = {true, true, true};
  p.calibrationData.setDeviceMeasures(measures, enabled, 3);
  p.computeCalibrationParameters(d65TwoDegree);
  // The targets as the 3-target set's table gives them.
  const double references[3][3] = {
      {68.1771, 71.7539, 74.1144}, {6.76, 7.0763, 8.0652}, {45.9855, 47.3137, 35.3237}};
  for (int i = 0; i < 3; ++i) {
    const ColorXYZ xyz = p.calibrateDeviceMeasure(measures[i]);
    EXPECT_NEAR(references[i][0], xyz.X, 1e-6) << i;
    EXPECT_NEAR(references[i][1], xyz.Y, 1e-6) << i;
    EXPECT_NEAR(references[i][2], xyz.Z, 1e-6) << i;
    for (int k = 0; k < 3; ++k) {
      for (int j = 0; j < 10; ++j) EXPECT_TRUE(std::isfinite(p.calibrationMatrix.matrix[k][j]));
    }
  }
}

// Only enabled targets take part: disabling the disturbed ones gives back the known matrix.
TEST(CalibrationFit, DisabledTargetsTakeNoPart) {
  ScopedWorkingFolder folder;
  std::vector<Target> targets = synthesise(24, 0.0);
  const std::vector<Target> disturbed = synthesise(4, 25.0);
  targets.insert(targets.end(), disturbed.begin(), disturbed.end());
  CalibrationParameters p = calibrationFromFile(folder, targets);
  for (int i = 24; i < 28; ++i) p.calibrationData.targetEnabled[i] = false;
  p.computeCalibrationParameters(d65TwoDegree);
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 10; ++j)
      EXPECT_NEAR(kKnownMatrix[k][j], p.calibrationMatrix.matrix[k][j], 1e-6);
  }
}

TEST(CalibrationFit, NoEnabledTargetIsRefused) {
  CalibrationParameters p;
  p.calibrationData = CalibrationData(TARGETS_CHART_24, 0);
  neutralCorrections(p);
  ColorADC measures[24];
  bool enabled[24] = {};
  for (int i = 0; i < 24; ++i) measures[i] = ColorADC(100 + 37 * i, 90 + 41 * i, 80 + 13 * i, 25.0);
  p.calibrationData.setDeviceMeasures(measures, enabled, 24);
  const CalibrationMatrix before = p.calibrationMatrix;
  EXPECT_EQ("No enabled calibration target", calibration_fixtures::thrownText([&] {
              p.computeCalibrationParameters(d65TwoDegree);
            }));
  EXPECT_EQ(0, std::memcmp(&before, &p.calibrationMatrix, sizeof before));
}
