// Conversions through XYZ: the worked examples, the guarded operations' sentinels for pairs
// written outside the tables, and round trips through every space under every pair.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "huemetry/Colors.h"
#include "krx_testing/huemetry/IlluminantObserverPairs.h"

using namespace huemetry;
using krx_testing::allPairs;

namespace {

// π to double precision, for the expected hue angles.
constexpr double kPi = 3.14159265358979323846;
// A default-constructed pair is D65 / 2 degree, the pair the sentinels below carry.
const ColorIlluminantObserver kD65Two;
const ColorIlluminantObserver kD50Ten(ILLUMINANT_D50, OBSERVER_10_DEG);

// toGeneric lets one helper check any three-component color type.
template <typename Color>
void expectTriple(double c1, double c2, double c3, Color color, double tolerance) {
  const ColorGeneric g = color.toGeneric();
  EXPECT_NEAR(c1, g.component1, tolerance);
  EXPECT_NEAR(c2, g.component2, tolerance);
  EXPECT_NEAR(c3, g.component3, tolerance);
}

// A pair whose observer field was written as 2, as only a direct write can make it.
ColorIlluminantObserver brokenObserver() {
  ColorIlluminantObserver pair(ILLUMINANT_A, OBSERVER_10_DEG);
  pair.observer = static_cast<ObserverType>(2);
  return pair;
}

// Illuminant 8, outside the named illuminants, paired with a valid observer.
ColorIlluminantObserver brokenIlluminant() {
  ColorIlluminantObserver pair(ILLUMINANT_A, OBSERVER_10_DEG);
  pair.illuminant = static_cast<IlluminantType>(8);
  return pair;
}

}  // namespace

// 100 times the D65/2 white point: white in every space.
TEST(Conversions, D65WhiteIsNeutral) {
  // With X, Y and Z at 100 times the white, Lab and Luv give L = 100 and no chroma, and x =
  // 95.042855 / 303.932892 ≈ 0.31271.
  const ColorXYZ white(95.042855, 100, 108.890037, kD65Two);
  expectTriple(100, 0, 0, white.toLab(), 1e-9);
  expectTriple(100, 0, 0, white.toLuv(), 1e-9);
  const ColorYxy yxy = white.toYxy();
  EXPECT_EQ(100, yxy.Y);
  // The white's published chromaticity 0.31271, 0.32902.
  EXPECT_NEAR(0.31271, yxy.x, 5e-6);
  EXPECT_NEAR(0.32902, yxy.y, 5e-6);
  // 100·(1.2985·X − 1.1335·Z)/Y by hand.
  EXPECT_NEAR(-0.0137097, white.toYellowness().yellowness, 1e-7);
}

TEST(Conversions, ScalingAndTheWhitePoint) {
  const ColorXYZ xyz(50, 40, 10, kD50Ten);
  // Normalizing divides by 100 and keeps the pair; scaling multiplies by 100.
  const ColorXYZ normalized = xyz.toNormalizedXYZ();
  expectTriple(0.5, 0.4, 0.1, normalized, 1e-15);
  EXPECT_TRUE(normalized.illuminantObserver == kD50Ten);
  expectTriple(5000, 4000, 1000, xyz.toScaledXYZ(), 1e-12);
  // D50/10 white (0.9672, 1, 0.8143).
  const ColorXYZ relative = xyz.normalizeGivenIlluminant();
  expectTriple(0.5 / 0.9672, 0.4, 0.1 / 0.8143, relative, 1e-12);
  EXPECT_TRUE(relative.illuminantObserver == kD50Ten);
  expectTriple(0.9672 * 5000, 4000, 0.8143 * 1000, xyz.scaleGivenIlluminant(), 1e-9);

  ColorXYZ broken = xyz;
  broken.illuminantObserver = brokenObserver();
  // A pair outside the tables throws a C string, not an exception object.
  EXPECT_THROW(broken.normalizeGivenIlluminant(), const char*);
  broken.illuminantObserver = brokenIlluminant();
  try {
    broken.scaleGivenIlluminant();
    FAIL();
  } catch (const char* text) {
    EXPECT_STREQ("Not a valid illuminant type", text);
  }
}

TEST(Conversions, LChHueIsInRadiansFromZeroToTwoPi) {
  struct Case {
    double a, b, C, h;
  };
  // Hues from atan2(b, a) that would be negative are moved up by 2π; a = b = 0 gives hue 0 and
  // chroma 0.
  const Case cases[] = {
      {0, -10, 10, 3 * kPi / 2},
      {-10, 0, 10, kPi},
      {0, 0, 0, 0},
      {10, 10, std::sqrt(200.0), kPi / 4},
      {3, -4, 5, 2 * kPi + std::atan2(-4.0, 3.0)},
  };
  for (const Case& c : cases) {
    const ColorLCh lch = ColorLab(50, c.a, c.b, kD50Ten).toLCh();
    EXPECT_EQ(50, lch.L);
    EXPECT_NEAR(c.C, lch.C, 1e-12);
    EXPECT_NEAR(c.h, lch.h, 1e-12) << c.a << ", " << c.b;
    EXPECT_TRUE(lch.illuminantObserver == kD50Ten);
  }
  // Back to L*a*b*: a = C·cos h, b = C·sin h.
  expectTriple(50, 0, -10, ColorLCh(50, 10, 3 * kPi / 2, kD50Ten).toLab(), 1e-12);
  // A hue just below zero lands just below 2π, never at 2π.
  const ColorLCh tiny = ColorLab(50, 1, -1e-300, kD50Ten).toLCh();
  EXPECT_LT(tiny.h, 2 * kPi);
  EXPECT_GE(tiny.h, 0);
}

TEST(Conversions, ZeroDenominatorsAnswerBlack) {
  for (const ColorIlluminantObserver& pair : allPairs()) {
    // Black makes the u′v′ denominator zero; the answer is black carrying the pair, not NaN.
    const ColorLuv luv = ColorXYZ(0, 0, 0, pair).toLuv();
    expectTriple(0, 0, 0, luv, 0);
    EXPECT_TRUE(luv.illuminantObserver == pair);
    const ColorXYZ black = ColorLuv(0, 5, 5, pair).toXYZ();
    expectTriple(0, 0, 0, black, 0);
    EXPECT_TRUE(black.illuminantObserver == pair);
  }
  // y = 0 leaves no Y / y to scale by, and XYZ (0, 0, 0) leaves no sum to divide by.
  const ColorXYZ fromYxy = ColorYxy(50, 0.3, 0, kD50Ten).toXYZ();
  expectTriple(0, 0, 0, fromYxy, 0);
  EXPECT_TRUE(fromYxy.illuminantObserver == kD50Ten);
  expectTriple(0, 0, 0, ColorXYZ(0, 0, 0, kD50Ten).toYxy(), 0);
  // Y = 0 gives yellowness 0 rather than a division by zero.
  EXPECT_EQ(0, ColorXYZ(10, 0, 10, kD65Two).toYellowness().yellowness);
}

TEST(Conversions, YellownessUsesTheE313CoefficientsUnderCAndD65Only) {
  struct Case {
    IlluminantType illuminant;
    ObserverType observer;
    double cx, cz;  // ASTM E313-15, table 1
  };
  const Case cases[] = {
      {ILLUMINANT_C, OBSERVER_2_DEG, 1.2769, 1.0592},
      {ILLUMINANT_C, OBSERVER_10_DEG, 1.2871, 1.0781},
      {ILLUMINANT_D65, OBSERVER_2_DEG, 1.2985, 1.1335},
      {ILLUMINANT_D65, OBSERVER_10_DEG, 1.3013, 1.1498},
  };
  const double X = 80, Y = 85, Z = 70;
  for (const Case& c : cases) {
    const ColorIlluminantObserver pair(c.illuminant, c.observer);
    const ColorYellowness yi = ColorXYZ(X, Y, Z, pair).toYellowness();
    // 100 × (cx·X − cz·Z) / Y with X, Y, Z = 80, 85, 70.
    EXPECT_NEAR(100 * (c.cx * X - c.cz * Z) / Y, yi.yellowness, 1e-12);
    EXPECT_TRUE(yi.illuminantObserver == pair);
  }
  // An observer written outside its range takes the 10-degree row.
  ColorIlluminantObserver brokenD65(ILLUMINANT_D65, OBSERVER_2_DEG);
  brokenD65.observer = static_cast<ObserverType>(2);
  EXPECT_NEAR(100 * (1.3013 * X - 1.1498 * Z) / Y,
              ColorXYZ(X, Y, Z, brokenD65).toYellowness().yellowness, 1e-12);
  // Every other illuminant gives yellowness 0.
  for (IlluminantType other : {ILLUMINANT_A, ILLUMINANT_D50, ILLUMINANT_D55, ILLUMINANT_F2,
                               ILLUMINANT_F7, ILLUMINANT_F11}) {
    EXPECT_EQ(0, ColorXYZ(X, Y, Z, ColorIlluminantObserver(other, OBSERVER_10_DEG))
                     .toYellowness()
                     .yellowness);
  }
}

TEST(Conversions, GuardedOperationsAnswerSentinelsForPairsOutsideTheTables) {
  for (const ColorIlluminantObserver& broken : {brokenObserver(), brokenIlluminant()}) {
    const ColorXYZ xyz(20, 30, 40, broken);
    const ColorLab lab(50, 20, -30, broken);
    const ColorLuv luv(50, 20, -30, broken);

    // Checks both the triple and the pair the result carries, which may be D65 / 2 or the broken
    // input pair.
    auto expectSentinel = [](auto color, double c1, double c2, double c3,
                             const ColorIlluminantObserver& pair) {
      expectTriple(c1, c2, c3, color, 0);
      EXPECT_EQ(pair.illuminant, color.illuminantObserver.illuminant);
      EXPECT_EQ(pair.observer, color.illuminantObserver.observer);
    };
    // From XYZ the sentinel is L = −1 with a and b at 0; the other guarded conversions give −1 in
    // all three.
    expectSentinel(xyz.toLab(), -1, 0, 0, kD65Two);
    expectSentinel(xyz.toLCh(), -1, 0, 0, kD65Two);
    expectSentinel(xyz.toLuv(), -1, 0, 0, kD65Two);
    expectSentinel(lab.toXYZ(), -1, -1, -1, kD65Two);
    expectSentinel(lab.toLuv(), -1, -1, -1, kD65Two);
    expectSentinel(lab.toYxy(), -1, -1, -1, broken);
    expectSentinel(luv.toXYZ(), -1, -1, -1, kD65Two);
    expectSentinel(luv.toLab(), -1, -1, -1, kD65Two);
    expectSentinel(luv.toLCh(), -1, -1, -1, kD65Two);
    expectSentinel(luv.toYxy(), -1, -1, -1, broken);
    // The RGB and YUV sentinels keep the requested space, even the out-of-range value 16.
    for (RGBSpaces space : {RGB_SPACE_SRGB, RGB_SPACE_PROPHOTO_RGB, static_cast<RGBSpaces>(16)}) {
      const ColorRGB rgb = lab.toRGB(space);
      expectTriple(-1, -1, -1, rgb, 0);
      EXPECT_EQ(space, rgb.rgbSpace);
      const ColorYUV yuv = luv.toYUV(space);
      expectTriple(-1, -1, -1, yuv, 0);
      EXPECT_EQ(space, yuv.rgbSpace);
      EXPECT_EQ(space, lab.toYUV(space).rgbSpace);
      EXPECT_EQ(space, luv.toRGB(space).rgbSpace);
    }
    // Not guarded: L*a*b* to LCh converts as usual, and LCh passes on the XYZ sentinel.
    const ColorLCh lch = lab.toLCh();
    // C = √(20² + 30²) = √1300.
    EXPECT_NEAR(std::sqrt(1300.0), lch.C, 1e-12);
    EXPECT_TRUE(broken == lch.illuminantObserver);
    expectSentinel(lch.toXYZ(), -1, -1, -1, kD65Two);
    // LCh to Yxy goes through the XYZ sentinel (−1, −1, −1): Y = −1 and x = y = −1 / −3 = 1/3.
    expectSentinel(lch.toYxy(), -1, 1.0 / 3, 1.0 / 3, kD65Two);
  }
}

TEST(Conversions, HunterLabChromaRatio) {
  // The ratio is a / b, and b = 0 gives 0 instead of a division by zero.
  ColorHunterLab zeroB(50, 10, 0, kD65Two), ratio(50, 10, 5, kD65Two);
  EXPECT_EQ(0, zeroB.chromaRatio());
  EXPECT_EQ(2, ratio.chromaRatio());
}

TEST(Conversions, EveryRoadFromXYZLeadsBack) {
  // A fixed seed makes the 200 points per pair the same on every run.
  std::mt19937_64 random(7);
  // Coordinates start at 0.5, away from the zero denominators tested above.
  std::uniform_real_distribution<double> coordinate(0.5, 95.0);
  for (const ColorIlluminantObserver& pair : allPairs()) {
    for (int i = 0; i < 200; ++i) {
      const ColorXYZ xyz(coordinate(random), coordinate(random), coordinate(random), pair);
      const double tolerance = 1e-9;
      // Each road must come back within 1e-9 absolute and carry the original pair.
      auto expectBack = [&](ColorXYZ back, const char* road) {
        EXPECT_NEAR(xyz.X, back.X, tolerance) << road;
        EXPECT_NEAR(xyz.Y, back.Y, tolerance) << road;
        EXPECT_NEAR(xyz.Z, back.Z, tolerance) << road;
        EXPECT_TRUE(back.illuminantObserver == pair) << road;
      };
      expectBack(xyz.toLab().toXYZ(), "Lab");
      expectBack(xyz.toLCh().toXYZ(), "LCh");
      expectBack(xyz.toLuv().toXYZ(), "Luv");
      expectBack(xyz.toYxy().toXYZ(), "Yxy");
      ColorHunterLab hunter = xyz.toHunterLab();
      expectBack(hunter.toXYZ(), "HunterLab");
      // Between the other spaces, through XYZ.
      expectBack(xyz.toLab().toLuv().toXYZ(), "Lab-Luv");
      expectBack(xyz.toLuv().toLCh().toXYZ(), "Luv-LCh");
      expectBack(xyz.toYxy().toLab().toLCh().toLab().toXYZ(), "Yxy-Lab-LCh-Lab");
      ColorHunterLab viaLab = xyz.toLab().toHunterLab();
      expectBack(viaLab.toLuv().toYxy().toXYZ(), "Lab-HunterLab-Luv-Yxy");
      expectBack(xyz.toLCh().toHunterLab().toLCh().toXYZ(), "LCh-HunterLab-LCh");
    }
  }
}

// The worked L*a*b* value of D50/10 comes back unchanged.
TEST(Conversions, LabRoundTripUnderD50TenDegree) {
  // The round trip is through XYZ with the D50 / 10 degree white, so only that white's consistency
  // matters.
  const ColorLab back = ColorLab(50, 20, -30, kD50Ten).toXYZ().toLab();
  expectTriple(50, 20, -30, back, 1e-10);
  EXPECT_TRUE(back.illuminantObserver == kD50Ten);
}
