/*
 * Tests CalibrationParameters: its defaults, the per-measure chain of temperature drift,
 * black/white target correction, uniformity correction and the root-polynomial matrix followed by
 * L*a*b* to XYZ, and the fit that writes rgbOffset, uniformityFactor and the matrix. Expected
 * values come either from worked numbers or from LittleCMS's cmsLab2XYZ on the same L*a*b*.
 * Refusals are checked through thrownText's message, and sameResults then shows the refused call
 * wrote none of the computed fields. A replaced global operator new counts heap allocations while
 * the counting flag is set, so one test can show calibrateDeviceMeasure allocates nothing.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "huemetry/CalibrationParameters.h"
#include "huemetry/ColorADCExtended.h"
#include "krx_testing/ScopedWorkingFolder.h"
#include "krx_testing/huemetry/CalibrationFixtures.h"

using namespace huemetry;
using namespace calibration_fixtures;
using krx_testing::ScopedWorkingFolder;

// Counts the heap allocations made while `counting` is set, across the whole process.
namespace {
// Counting is off by default, so only the window a test opens between setting and clearing the
// flag is counted; both counters are atomic because the replaced new serves every thread of the
// process.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// Kept out of line, so that the compiler pairs each delete with this new rather than with malloc.
[[gnu::noinline]] void* operator new(std::size_t size) {
  // Only allocations made while the flag is set add to the count.
  if (counting) ++allocations;
  // A zero-byte request asks malloc for 1 byte, so a null pointer can only mean failure and is
  // turned into std::bad_alloc.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Both the plain and the sized delete free with std::free, matching the malloc in the replaced
// new.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// The default pair of a fresh calibration matrix, as DefaultsPassCountsThrough checks.
const ColorIlluminantObserver d65TwoDegree(ILLUMINANT_D65, OBSERVER_2_DEG);

// L*a*b* to XYZ (scale 100) by LittleCMS under a white on the scale Y = 1.
cmsCIEXYZ littleCmsXYZ(double L, double a, double b, const cmsCIEXYZ& white) {
  // cmsLab2XYZ works on the white's scale Y = 1; the result is multiplied by 100 to match the
  // scale of the library's ColorXYZ.
  const cmsCIELab lab{L, a, b};
  cmsCIEXYZ xyz;
  cmsLab2XYZ(&white, &xyz, &lab);
  return cmsCIEXYZ{xyz.X * 100, xyz.Y * 100, xyz.Z * 100};
}

// Each component is compared on its own with the same absolute tolerance.
void expectXYZ(const cmsCIEXYZ& expected, const ColorXYZ& got, double tolerance) {
  EXPECT_NEAR(expected.X, got.X, tolerance);
  EXPECT_NEAR(expected.Y, got.Y, tolerance);
  EXPECT_NEAR(expected.Z, got.Z, tolerance);
}

// Exact equality, so values differing in the last bit, or any NaN, count as different.
bool same(const ColorGeneric& a, const ColorGeneric& b) {
  return a.component1 == b.component1 && a.component2 == b.component2 &&
         a.component3 == b.component3;
}

// Every field of the calibration that a computation may write.
bool sameResults(const CalibrationParameters& a, const CalibrationParameters& b) {
  // The matrix is compared byte for byte, pair included, so even 0.0 against -0.0 counts as a
  // change; the date and calibrationData are not compared.
  return std::memcmp(&a.calibrationMatrix, &b.calibrationMatrix, sizeof a.calibrationMatrix) == 0 &&
         same(a.rgbOffset, b.rgbOffset) && same(a.uniformityFactor, b.uniformityFactor) &&
         same(a.targetCorrectionFactor, b.targetCorrectionFactor) &&
         same(a.targetCorrectionOffset, b.targetCorrectionOffset);
}

// The chart calibration with drift factors 1.
CalibrationParameters chartCalibrationFlatDrift() {
  // flatDrift makes every drift factor 1, so counts reach the target correction unchanged.
  CalibrationParameters p = chartCalibration();
  p.temperatureDriftParameters = flatDrift();
  return p;
}

}  // namespace

// A default calibration maps r, g, b straight onto L*, a*, b*: the matrix has 1 where row equals
// column and 0 elsewhere, including the constant column.
TEST(CalibrationParameters, DefaultsPassCountsThrough) {
  const CalibrationParameters p;
  EXPECT_TRUE(p.calibrationMatrix.illuminantObserver == d65TwoDegree);
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 10; ++j) EXPECT_EQ(k == j ? 1.0 : 0.0, p.calibrationMatrix.matrix[k][j]);
  }
  EXPECT_TRUE(same(ColorGeneric(0, 0, 0), p.rgbOffset));
  EXPECT_TRUE(same(ColorGeneric(1, 1, 1), p.uniformityFactor));
  EXPECT_TRUE(same(ColorGeneric(1, 1, 1), p.targetCorrectionFactor));
  EXPECT_TRUE(same(ColorGeneric(0, 0, 0), p.targetCorrectionOffset));
  // 31 drift rows; the tests below read row 0 at 13 degrees and row 30 at 43 degrees.
  EXPECT_EQ(31u, p.temperatureDriftParameters.totLUTEntries);
  EXPECT_EQ(TARGETS_NONE, p.calibrationData.targetIndex);
  // Building a matrix for another pair keeps the same diagonal; only the pair differs.
  const CalibrationMatrix a10(ColorIlluminantObserver(ILLUMINANT_A, OBSERVER_10_DEG));
  EXPECT_EQ(ILLUMINANT_A, a10.illuminantObserver.illuminant);
  EXPECT_EQ(1.0, a10.matrix[2][2]);
}

// At 13 degrees the default drift factors are row 0's: (100, 200, 300) becomes
// (98.178, 196.3922, 299.7624), taken as L*a*b* under D65 / 2 degree.
TEST(CalibrationParameters, DefaultCalibrationOfAMeasure) {
  // With offset 0, factors 1 and the diagonal matrix, the result is just the drift-corrected
  // counts read as L*a*b*: 100 × 0.98178 = 98.178, 200 × 0.981961 = 196.3922, 300 × 0.999208 =
  // 299.7624.
  CalibrationParameters p;
  const ColorXYZ xyz = p.calibrateDeviceMeasure(ColorADC(100, 200, 300, 13.0));
  expectXYZ(littleCmsXYZ(98.178, 196.3922, 299.7624, cmsCIEXYZ{0.95042855, 1.0, 1.08890037}), xyz,
            1e-9);
  EXPECT_TRUE(xyz.illuminantObserver == d65TwoDegree);
  const ColorGeneric drift =
      CalibrationParameters::applyTemperatureDriftCorrection(ColorGeneric(100, 200, 300), 13.0, &p);
  EXPECT_NEAR(98.178, drift.component1, 1e-12);
  EXPECT_NEAR(196.3922, drift.component2, 1e-12);
  EXPECT_NEAR(299.7624, drift.component3, 1e-12);
}

TEST(CalibrationParameters, RootPolynomialTerms) {
  // Negative values are clamped to 0: terms are 8, 27, 0, cube roots 2, 3, 0, then the sixth root
  // of rg = 216 is √6, gb and rb give 0, and the constant is 1.
  const ColorADCExtended t(ColorGeneric(8, 27, -1));
  const double expected[10] = {8, 27, 0, 2, 3, 0, std::sqrt(6.0), 0, 0, 1};
  for (int j = 0; j < 10; ++j) EXPECT_NEAR(expected[j], t.terms[j], 1e-14) << j;
  // A default-constructed value has every term 0 except the constant 1.
  const ColorADCExtended d;
  for (int j = 0; j < 9; ++j) EXPECT_EQ(0.0, d.terms[j]);
  EXPECT_EQ(1.0, d.terms[9]);
  // NaN counts as 0 as well: terms 0 and 6 (r and rg) vanish, while g = 64 gives cube root 4 and
  // gb = 64 gives sixth root 2.
  const ColorADCExtended n(ColorGeneric(std::nan(""), 64, 1));
  EXPECT_EQ(0.0, n.terms[0]);
  EXPECT_EQ(0.0, n.terms[6]);
  EXPECT_NEAR(4.0, n.terms[4], 1e-14);
  EXPECT_NEAR(2.0, n.terms[7], 1e-14);
}

// Negative values count as 0: only the matrix's last column is left.
TEST(CalibrationParameters, NegativeValuesGiveTheLastColumnAlone) {
  CalibrationParameters p;
  for (int k = 0; k < 3; ++k) {
    // Entry (k, j) is 0.5(k+1) + j, so the constant column holds 9.5, 10 and 10.5, the L*a*b*
    // expected for a zero input.
    for (int j = 0; j < 10; ++j) p.calibrationMatrix.matrix[k][j] = 0.5 * (k + 1) + j;
  }
  const ColorXYZ negative =
      CalibrationParameters::applyCalibrationMatrix(ColorGeneric(-5, 0, 0), &p);
  const ColorXYZ zero = CalibrationParameters::applyCalibrationMatrix(ColorGeneric(0, 0, 0), &p);
  EXPECT_EQ(zero.X, negative.X);
  EXPECT_EQ(zero.Y, negative.Y);
  EXPECT_EQ(zero.Z, negative.Z);
  expectXYZ(littleCmsXYZ(9.5, 10.0, 10.5, cmsCIEXYZ{0.95042855, 1.0, 1.08890037}), zero, 1e-9);
}

TEST(CalibrationParameters, UniformityFactorBringsTheTargetToTheReferenceCounts) {
  CalibrationParameters p = chartCalibrationFlatDrift();
  ColorADC measures[24];
  bool enabled[24];
  for (int i = 0; i < 24; ++i) {
    measures[i] = p.calibrationData.deviceMeasures[i];
    enabled[i] = true;
  }
  // Target 5 is remeasured at 30 degrees, where the flat drift leaves its counts unchanged.
  measures[5] = ColorADC(13000, 26000, 5500, 30.0);
  p.calibrationData.setDeviceMeasures(measures, enabled, 24);
  // Indices outside 0 to 23, including -1, leave the uniformity factor at 1 for every channel.
  for (int index : {-1, 24, 100}) {
    p.calibrationData.uniformityTargetIndex = index;
    p.computeCalibrationParameters(d65TwoDegree);
    EXPECT_TRUE(same(ColorGeneric(1, 1, 1), p.uniformityFactor)) << index;
  }
  p.calibrationData.uniformityTargetIndex = 5;
  p.computeCalibrationParameters(d65TwoDegree);
  // The expected factor for the new counts (13000, 26000, 5500) is exactly (2, 1, 2).
  EXPECT_TRUE(same(ColorGeneric(2, 1, 2), p.uniformityFactor));

  // A zero count would make the factor infinite.
  measures[5] = ColorADC(13000, 0, 5500, 30.0);
  p.calibrationData.setDeviceMeasures(measures, enabled, 24);
  // The whole object is copied before the refused computation so sameResults can show nothing was
  // written.
  const CalibrationParameters before = p;
  EXPECT_EQ("Invalid uniformity target measure",
            thrownText([&] { p.computeCalibrationParameters(d65TwoDegree); }));
  EXPECT_TRUE(sameResults(before, p));
}

TEST(CalibrationParameters, BlackWhiteCorrectionAgainstTheReferencePair) {
  // The default drift table applies here, so temperatures change the counts.
  CalibrationParameters p;  // default drift table
  p.calibrationData.calibrationTargetMeasures =
      TargetMeasures(ColorADC(100, 200, 300, 13.0), ColorADC(10100, 20200, 30300, 13.0));
  ColorGeneric offset, factor;
  // Measuring the reference pair against itself gives factor 1 and, as offset, the drift-corrected
  // black: 100 × 0.98178 and so on.
  p.computeTargetCorrectionFactor(p.calibrationData.calibrationTargetMeasures, offset, factor);
  EXPECT_TRUE(same(ColorGeneric(1, 1, 1), factor));
  EXPECT_NEAR(98.178, offset.component1, 1e-12);
  EXPECT_NEAR(196.3922, offset.component2, 1e-12);
  EXPECT_NEAR(299.7624, offset.component3, 1e-12);

  // A current pair at 43 degrees (row 30) with half the span: by hand,
  // factor = (10000 * row0) / (5000 * row30) per channel.
  const TargetMeasures current(ColorADC(0, 0, 0, 43.0), ColorADC(5000, 10000, 15000, 43.0));
  // Channel 1: reference span 10000 at 13 degrees against current span 5000 at 43 degrees gives 2
  // × 0.98178 / 1.030295 ≈ 1.9058; the current black of 0 gives offset 0.
  p.computeTargetCorrectionFactor(current, offset, factor);
  EXPECT_NEAR(2 * 0.98178 / 1.030295, factor.component1, 1e-12);
  EXPECT_NEAR(2 * 0.981961 / 1.02859, factor.component2, 1e-12);
  EXPECT_NEAR(2 * 0.999208 / 1.006294, factor.component3, 1e-12);
  EXPECT_TRUE(same(ColorGeneric(0, 0, 0), offset));

  // Equal black and white: no span to scale to.
  const TargetMeasures flat(ColorADC(5, 6, 7, 20.0), ColorADC(5, 600, 700, 20.0));
  // The outputs are kept to show a refusal leaves them unwritten.
  const ColorGeneric keptOffset = offset, keptFactor = factor;
  EXPECT_EQ("Invalid black/white target measures",
            thrownText([&] { p.computeTargetCorrectionFactor(flat, offset, factor); }));
  EXPECT_TRUE(same(keptOffset, offset));
  EXPECT_TRUE(same(keptFactor, factor));
}

// Two targets whose channel 1 counts are 1000 and 5000 with reference X 10 and 90:
// 1000 - (5000 - 1000) / (90 - 10) * 10 = 500.
TEST(CalibrationParameters, RGBOffsetFromTheDarkestAndBrightestTarget) {
  ScopedWorkingFolder folder;
  // Each file line holds index, name, a field, then X, Y, Z of the reference.
  folder.write("calibrationTarget.ini", "0,A,0,10,11,12\n1,B,0,90,80,70\n");
  const ColorADC measures[2] = {ColorADC(1000, 2000, 3000, 25), ColorADC(5000, 4000, 3500, 25)};
  // Channel 2 runs from 2000 to 4000 counts against Y 11 to 80, so the offset is 2000 − 2000 / 69
  // × 11; channel 3 runs from 3000 to 3500 against Z 12 to 70.
  CalibrationParameters p = fileCalibration(measures, 2);
  p.computeCalibrationParameters(d65TwoDegree);
  EXPECT_DOUBLE_EQ(500.0, p.rgbOffset.component1);
  EXPECT_DOUBLE_EQ(2000.0 - 2000.0 / 69.0 * 11.0, p.rgbOffset.component2);
  EXPECT_DOUBLE_EQ(3000.0 - 500.0 / 58.0 * 12.0, p.rgbOffset.component3);

  // Equal reference coordinates of the darkest and the brightest target give no line.
  folder.write("calibrationTarget.ini", "0,A,0,10,11,12\n1,B,0,10,80,70\n");
  const CalibrationParameters before = p;
  EXPECT_EQ("Can't compute RGB offset",
            thrownText([&] { p.computeCalibrationParameters(d65TwoDegree); }));
  EXPECT_TRUE(sameResults(before, p));

  // No count below the search's start: no darkest target.
  folder.write("calibrationTarget.ini", "0,A,0,10,11,12\n1,B,0,90,80,70\n");
  const ColorADC bright[2] = {ColorADC(1000000, 2000, 3000, 25), ColorADC(1200000, 4000, 3500, 25)};
  const bool enabled[2] = {true, true};
  // Setting the measures directly, the rewritten file matches them again, so only the counts
  // decide this refusal.
  p.calibrationData.setDeviceMeasures(bright, enabled, 2);
  EXPECT_EQ("Can't compute RGB offset",
            thrownText([&] { p.computeCalibrationParameters(d65TwoDegree); }));
}

TEST(CalibrationParameters, RefusedCalibrationsChangeNothing) {
  CalibrationParameters none;
  // TARGETS_NONE has no targets to fit, and the refused fit leaves every computed field at its
  // default.
  EXPECT_EQ("Not a valid target index",
            thrownText([&] { none.computeCalibrationParameters(d65TwoDegree); }));
  EXPECT_TRUE(sameResults(CalibrationParameters(), none));

  ColorIlluminantObserver badIlluminant, badObserver;
  // Values only a direct write can produce: illuminant 8 and observer 2 lie outside the enums'
  // named values.
  badIlluminant.illuminant = static_cast<IlluminantType>(8);
  badObserver.observer = static_cast<ObserverType>(2);
  // Each p is a copy, so the default and the chart calibration are each tested fresh.
  for (CalibrationParameters p : {CalibrationParameters(), chartCalibrationFlatDrift()}) {
    const CalibrationParameters before = p;
    for (const ColorIlluminantObserver& pair : {badIlluminant, badObserver}) {
      EXPECT_EQ("Not a valid Illuminant/Observer pair",
                thrownText([&] { p.computeCalibrationParameters(pair); }));
      // The measure form with a pair fits first, so it refuses the same pairs.
      EXPECT_EQ("Not a valid Illuminant/Observer pair",
                thrownText([&] { p.calibrateDeviceMeasure(ColorADC(1, 2, 3, 25), pair); }));
      EXPECT_TRUE(sameResults(before, p));
    }
  }

  // A calibration whose black and white reference are equal can't scale anything.
  CalibrationParameters flat = chartCalibrationFlatDrift();
  // White equal to black leaves no span in any channel.
  flat.calibrationData.calibrationTargetMeasures.white =
      flat.calibrationData.calibrationTargetMeasures.black;
  const CalibrationParameters before = flat;
  EXPECT_EQ("Invalid black/white target measures",
            thrownText([&] { flat.computeCalibrationParameters(d65TwoDegree); }));
  EXPECT_TRUE(sameResults(before, flat));

  // A version written directly past the versioned set's two.
  CalibrationParameters versioned = chartCalibrationFlatDrift();
  // Versions 0 and 1 exist; 5 is refused.
  versioned.calibrationData.targetIndex = TARGETS_VERSIONED_SET_24;
  versioned.calibrationData.targetVersion = 5;
  EXPECT_EQ("Not a valid target version",
            thrownText([&] { versioned.computeCalibrationParameters(d65TwoDegree); }));
}

// The target file lost a line since the set was selected.
TEST(CalibrationParameters, TargetFileChangedSinceSelectionIsRefused) {
  ScopedWorkingFolder folder;
  // Three targets are selected when fileCalibration reads this file.
  folder.write("calibrationTarget.ini", "0,A,0,10,11,12\n1,B,0,90,80,70\n2,C,0,50,40,30\n");
  const ColorADC measures[3] = {ColorADC(1000, 2000, 3000, 25), ColorADC(5000, 4000, 3500, 25),
                                ColorADC(3000, 3000, 3200, 25)};
  CalibrationParameters p = fileCalibration(measures, 3);
  // The file now has two lines, so both the fit and the refitting measure form find fewer targets
  // than measures.
  folder.write("calibrationTarget.ini", "0,A,0,10,11,12\n1,B,0,90,80,70\n");
  const CalibrationParameters before = p;
  EXPECT_EQ("Measures mismatch", thrownText([&] { p.computeCalibrationParameters(d65TwoDegree); }));
  EXPECT_EQ("Measures mismatch",
            thrownText([&] { p.calibrateDeviceMeasure(measures[0], d65TwoDegree); }));
  EXPECT_TRUE(sameResults(before, p));
}

// A fit under A / 10 degree on the chart carries that pair, and measures are converted with
// its white (LittleCMS's L*a*b* to XYZ under the white A / 10 degree).
TEST(CalibrationParameters, FitUnderAnotherPairConvertsWithItsWhite) {
  CalibrationParameters p = chartCalibrationFlatDrift();
  const ColorIlluminantObserver a10(ILLUMINANT_A, OBSERVER_10_DEG);
  p.computeCalibrationParameters(a10);
  EXPECT_TRUE(p.calibrationMatrix.illuminantObserver == a10);
  const ColorADC m(12000, 11000, 4000, 25.0);
  const ColorXYZ xyz = p.calibrateDeviceMeasure(m);
  EXPECT_TRUE(xyz.illuminantObserver == a10);
  // The same chain written out by hand: drift, black/white correction, uniformity, the ten terms
  // and the matrix, then L*a*b* to XYZ under the given white.
  const ColorGeneric v = CalibrationParameters::applyUniformityCorrection(
      CalibrationParameters::applyBlackWhiteTargetCorrection(
          CalibrationParameters::applyTemperatureDriftCorrection(m.toGeneric(), m.temperature, &p),
          &p.targetCorrectionOffset, &p.targetCorrectionFactor),
      &p);
  const ColorADCExtended t(v);
  double lab[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 10; ++j) lab[k] += p.calibrationMatrix.matrix[k][j] * t.terms[j];
  }
  expectXYZ(littleCmsXYZ(lab[0], lab[1], lab[2], cmsCIEXYZ{1.1114, 1.0, 0.352}), xyz, 1e-9);

  // The measure form with a pair fits again and tags the answer with the pair.
  CalibrationParameters q = chartCalibrationFlatDrift();
  q.computeCalibrationParameters(d65TwoDegree);
  // q's pair is replaced by a10 through the refit, and X and Z then match p's bit for bit.
  const ColorXYZ refit = q.calibrateDeviceMeasure(m, a10);
  EXPECT_TRUE(refit.illuminantObserver == a10);
  EXPECT_TRUE(q.calibrationMatrix.illuminantObserver == a10);
  EXPECT_EQ(xyz.X, refit.X);
  EXPECT_EQ(xyz.Z, refit.Z);
}

// The one-call road and the four steps one after the other give the same bits.
TEST(CalibrationParameters, CalibrationEqualsTheChainedStepsBitForBit) {
  CalibrationParameters p = chartCalibrationFlatDrift();
  // The default drift table replaces the flat one so that the drift step does real work in the
  // chain.
  p.temperatureDriftParameters = TemperatureDriftParameters();
  p.calibrationData.uniformityTargetIndex = 18;
  p.computeCalibrationParameters(d65TwoDegree);
  // Temperatures 31.3 and 29.7 fall between rows, so the factors come from two rows, not one.
  p.computeTargetCorrectionFactor(
      TargetMeasures(ColorADC(55, 41, 23, 31.3), ColorADC(29000, 28800, 11900, 29.7)),
      p.targetCorrectionOffset, p.targetCorrectionFactor);
  // The measures cover a temperature below row 0 (12.2), one above row 30 (43.7), a negative count
  // and fractional temperatures.
  const ColorADC measures[] = {ColorADC(12000, 11000, 4000, 25.0), ColorADC(31, 20, 5, 12.2),
                               ColorADC(30500, 29900, 12100, 43.7), ColorADC(-50, 7000, 0, 27.35),
                               ColorADC(9000, 16000, 2500, 19.999)};
  for (const ColorADC& m : measures) {
    const ColorXYZ one = p.calibrateDeviceMeasure(m);
    const ColorGeneric drift =
        CalibrationParameters::applyTemperatureDriftCorrection(m.toGeneric(), m.temperature, &p);
    const ColorGeneric blackWhite = CalibrationParameters::applyBlackWhiteTargetCorrection(
        drift, &p.targetCorrectionOffset, &p.targetCorrectionFactor);
    const ColorGeneric uniform = CalibrationParameters::applyUniformityCorrection(blackWhite, &p);
    const ColorXYZ chained = CalibrationParameters::applyCalibrationMatrix(uniform, &p);
    // Compares the 24 bytes starting at X, which are X, Y and Z as laid out in ColorXYZ, so the
    // two paths must agree bit for bit.
    EXPECT_EQ(0, std::memcmp(&one.X, &chained.X, sizeof(double) * 3)) << m.adc1;
    EXPECT_TRUE(std::isfinite(one.X) && std::isfinite(one.Y) && std::isfinite(one.Z));
  }
}

TEST(CalibrationParameters, CalibrationMakesNoHeapAllocation) {
  CalibrationParameters p = chartCalibrationFlatDrift();
  // The fit runs before counting starts; only the per-measure calls fall inside the window.
  p.computeCalibrationParameters(d65TwoDegree);
  double sum = 0.0;
  allocations = 0;
  counting = true;
  for (int i = 0; i < 1000; ++i) {
    // Summing Y keeps the results in use, and the sum must stay finite.
    sum +=
        p.calibrateDeviceMeasure(ColorADC(100 + i, 2000 + 3 * i, 900 + 2 * i, 15.0 + i * 0.02)).Y;
  }
  // The flag is cleared before the EXPECT, which may itself allocate.
  counting = false;
  EXPECT_EQ(0, allocations.load());
  EXPECT_TRUE(std::isfinite(sum));
  // The counter does see allocations.
  counting = true;
  // A direct call to the replaced new must add exactly one to the count.
  void* probe = ::operator new(sizeof(int));
  counting = false;
  ::operator delete(probe);
  EXPECT_EQ(1, allocations.load());
}

TEST(CalibrationParameters, AssignmentCopiesAndSelectsTheTargetsAgain) {
  CalibrationParameters source = chartCalibrationFlatDrift();
  source.computeCalibrationParameters(d65TwoDegree);
  source.calibrationData.uniformityTargetIndex = 3;
  source.calibrationData.targetEnabled[7] = false;
  source.calibrationData.calibrationTargets[2] = ColorXYZ(1, 2, 3, d65TwoDegree);
  source.calibrationDateTime.year = 2001;

  // Copy construction keeps the edited reference target as it was.
  const CalibrationParameters copy(source);
  EXPECT_EQ(1.0, copy.calibrationData.calibrationTargets[2].X);

  CalibrationParameters assigned;
  // Assignment copies the results, date, uniformity index and enabled flags, but selects the
  // targets again from the chart, so target 2 gets back its chart value 17.992001.
  assigned = source;
  EXPECT_TRUE(sameResults(source, assigned));
  EXPECT_EQ(2001u, assigned.calibrationDateTime.year);
  EXPECT_EQ(3, assigned.calibrationData.uniformityTargetIndex);
  EXPECT_FALSE(assigned.calibrationData.targetEnabled[7]);
  EXPECT_EQ(17.992001, assigned.calibrationData.calibrationTargets[2].X);  // from the chart again

  CalibrationParameters& self = assigned;
  // Self-assignment must keep the settings made on the object.
  assigned = self;
  EXPECT_EQ(3, assigned.calibrationData.uniformityTargetIndex);
  EXPECT_FALSE(assigned.calibrationData.targetEnabled[7]);
}

TEST(CalibrationParameters, FailedAssignmentLeavesTheDestinationAsItWas) {
  ScopedWorkingFolder folder;
  folder.write("calibrationTarget.ini", "0,A,0,10,11,12\n1,B,0,90,80,70\n");
  CalibrationParameters source;
  // Two targets are selected from the two-line file; rewriting it to one line makes the next
  // selection fail.
  source.calibrationData = CalibrationData(TARGETS_FROM_FILE, 0);
  // A value set on the source, so a partial copy into the destination would show.
  source.rgbOffset = ColorGeneric(9, 9, 9);
  folder.write("calibrationTarget.ini", "0,A,0,10,11,12\n");

  CalibrationParameters destination = chartCalibrationFlatDrift();
  destination.computeCalibrationParameters(d65TwoDegree);
  const CalibrationParameters before = destination;
  // Selecting the source's targets again fails, and the destination keeps its results, its chart
  // index and its 24 targets.
  EXPECT_EQ("Measures mismatch", thrownText([&] { destination = source; }));
  EXPECT_TRUE(sameResults(before, destination));
  EXPECT_EQ(TARGETS_CHART_24, destination.calibrationData.targetIndex);
  EXPECT_EQ(24u, destination.calibrationData.totTargets);
}
