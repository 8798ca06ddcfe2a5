// L*a*b*, LCh, L*u*v* and Yxy against LittleCMS, given the white point of each pair, over random
// colors under all 16 illuminant/observer pairs.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <random>

#include "huemetry/Colors.h"
#include "krx_testing/huemetry/IlluminantObserverPairs.h"

using namespace huemetry;
using krx_testing::allPairs;

namespace {

constexpr int kColorsPerPair = 10000;
constexpr double kRelative = 1e-9;
constexpr double kPi = 3.14159265358979323846;

// Relative to the value, or absolute near zero (a*, b* and hues cross zero).
void expectClose(double reference, double actual, const char* what, int i) {
  const double tolerance = kRelative * std::fmax(1.0, std::fabs(reference));
  ASSERT_NEAR(reference, actual, tolerance) << what << " of color " << i;
}

cmsCIEXYZ whiteOf(const ColorIlluminantObserver& pair) {
  const ColorXYZ w = pair.getIlluminantXYZ();
  return cmsCIEXYZ{w.X, w.Y, w.Z};
}

// Colors from the whole L*a*b* box, with a tenth of them dark enough for the linear segment.
cmsCIELab randomLab(std::mt19937_64& random, int i) {
  std::uniform_real_distribution<double> lightness(0.0, i % 10 == 0 ? 8.0 : 100.0);
  std::uniform_real_distribution<double> opponent(-128.0, 128.0);
  return cmsCIELab{lightness(random), opponent(random), opponent(random)};
}

// XYZ up to 1.2 times the white (scale 100), a tenth of them below the ε threshold.
ColorXYZ randomXYZ(std::mt19937_64& random, int i, const ColorIlluminantObserver& pair) {
  std::uniform_real_distribution<double> coordinate(0.0, i % 10 == 0 ? 0.8 : 120.0);
  return ColorXYZ(coordinate(random), coordinate(random), coordinate(random), pair);
}

class CIELabAgainstLittleCMS : public ::testing::TestWithParam<int> {
 protected:
  ColorIlluminantObserver pair() const { return allPairs()[GetParam()]; }
};

}  // namespace

TEST_P(CIELabAgainstLittleCMS, XYZToLab) {
  const cmsCIEXYZ white = whiteOf(pair());
  std::mt19937_64 random(1000 + GetParam());
  for (int i = 0; i < kColorsPerPair; ++i) {
    const ColorXYZ xyz = randomXYZ(random, i, pair());
    const cmsCIEXYZ scaled{xyz.X / 100, xyz.Y / 100, xyz.Z / 100};
    cmsCIELab reference;
    cmsXYZ2Lab(&white, &reference, &scaled);
    const ColorLab lab = xyz.toLab();
    expectClose(reference.L, lab.L, "L", i);
    expectClose(reference.a, lab.a, "a", i);
    expectClose(reference.b, lab.b, "b", i);
    ASSERT_TRUE(lab.illuminantObserver == pair());
  }
}

TEST_P(CIELabAgainstLittleCMS, LabToXYZ) {
  const cmsCIEXYZ white = whiteOf(pair());
  std::mt19937_64 random(2000 + GetParam());
  for (int i = 0; i < kColorsPerPair; ++i) {
    const cmsCIELab lab = randomLab(random, i);
    cmsCIEXYZ reference;
    cmsLab2XYZ(&white, &reference, &lab);
    const ColorXYZ xyz = ColorLab(lab.L, lab.a, lab.b, pair()).toXYZ();
    expectClose(reference.X * 100, xyz.X, "X", i);
    expectClose(reference.Y * 100, xyz.Y, "Y", i);
    expectClose(reference.Z * 100, xyz.Z, "Z", i);
    ASSERT_TRUE(xyz.illuminantObserver == pair());
  }
}

TEST_P(CIELabAgainstLittleCMS, LabToLChInRadians) {
  std::mt19937_64 random(3000 + GetParam());
  for (int i = 0; i < kColorsPerPair; ++i) {
    const cmsCIELab lab = randomLab(random, i);
    cmsCIELCh reference;
    cmsLab2LCh(&reference, &lab);
    const ColorLCh lch = ColorLab(lab.L, lab.a, lab.b, pair()).toLCh();
    expectClose(reference.L, lch.L, "L", i);
    expectClose(reference.C, lch.C, "C", i);
    ASSERT_GE(lch.h, 0.0);
    ASSERT_LT(lch.h, 2 * kPi);
    expectClose(reference.h, lch.h * 180 / kPi, "h", i);
    ASSERT_TRUE(lch.illuminantObserver == pair());
  }
}

TEST_P(CIELabAgainstLittleCMS, XYZToYxy) {
  std::mt19937_64 random(4000 + GetParam());
  for (int i = 0; i < kColorsPerPair; ++i) {
    const ColorXYZ xyz = randomXYZ(random, i, pair());
    const cmsCIEXYZ scaled{xyz.X / 100, xyz.Y / 100, xyz.Z / 100};
    cmsCIExyY reference;
    cmsXYZ2xyY(&reference, &scaled);
    const ColorYxy yxy = xyz.toYxy();
    expectClose(reference.Y * 100, yxy.Y, "Y", i);
    expectClose(reference.x, yxy.x, "x", i);
    expectClose(reference.y, yxy.y, "y", i);
  }
}

// L*u*v* through an independent road: L* and the chromaticity x, y from LittleCMS, then
// u' = 4x/(−2x + 12y + 3), v' = 9y/(−2x + 12y + 3) (CIE 15:2004).
TEST_P(CIELabAgainstLittleCMS, XYZToLuvThroughChromaticity) {
  const cmsCIEXYZ white = whiteOf(pair());
  cmsCIExyY whiteChromaticity;
  cmsXYZ2xyY(&whiteChromaticity, &white);
  auto uPrime = [](double x, double y) { return 4 * x / (-2 * x + 12 * y + 3); };
  auto vPrime = [](double x, double y) { return 9 * y / (-2 * x + 12 * y + 3); };
  const double un = uPrime(whiteChromaticity.x, whiteChromaticity.y);
  const double vn = vPrime(whiteChromaticity.x, whiteChromaticity.y);
  std::mt19937_64 random(5000 + GetParam());
  for (int i = 0; i < kColorsPerPair; ++i) {
    const ColorXYZ xyz = randomXYZ(random, i, pair());
    // The lightness of L*u*v* is taken on Y alone: the lightness under a white of Y = 1.
    const cmsCIEXYZ scaled{xyz.X / 100, xyz.Y / 100, xyz.Z / 100};
    cmsCIELab lab;
    cmsXYZ2Lab(&white, &lab, &scaled);
    cmsCIExyY chromaticity;
    cmsXYZ2xyY(&chromaticity, &scaled);
    const double L = lab.L;
    const ColorLuv luv = xyz.toLuv();
    constexpr double kRoad = 1e-9;  // two roads of ordinary rounding
    ASSERT_NEAR(L, luv.L, kRoad * 100) << i;
    ASSERT_NEAR(13 * L * (uPrime(chromaticity.x, chromaticity.y) - un), luv.u, kRoad * 100) << i;
    ASSERT_NEAR(13 * L * (vPrime(chromaticity.x, chromaticity.y) - vn), luv.v, kRoad * 100) << i;
    ASSERT_TRUE(luv.illuminantObserver == pair());
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPair, CIELabAgainstLittleCMS, ::testing::Range(0, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                           const ColorIlluminantObserver pair = allPairs()[info.param];
                           return std::string(pair.getIlluminantName()) + "_" +
                                  pair.getObserverName() + "deg";
                         });
