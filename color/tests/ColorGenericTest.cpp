/*
 * Tests huemetry's plain color value types. It checks their zero defaults, constructors that store
 * arguments without validation, and ColorGeneric's tagging conversions, which copy the three
 * coordinates and attach an illuminant/observer pair or an RGB space. It also checks the reverse
 * toGeneric on each class, toADC's rounding and 32-bit saturation, signed and Euclidean component
 * differences, and yellowness scaling. kF11Ten is a pair other than the D65/2° default, so a
 * copied pair can be told apart from a defaulted one.
 */
#include "huemetry/ColorGeneric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace huemetry;

namespace {

// Deliberately not the default pair, so tests can see that a passed pair was kept.
const ColorIlluminantObserver kF11Ten(ILLUMINANT_F11, OBSERVER_10_DEG);

// The pair that default-constructed tagged values carry.
void expectD65Two(const ColorIlluminantObserver& pair) {
  EXPECT_EQ(ILLUMINANT_D65, pair.illuminant);
  EXPECT_EQ(OBSERVER_2_DEG, pair.observer);
}

}  // namespace

// Tagged types default to D65 with the 2° observer, and RGB and YUV default to sRGB. CMYK, ADC and
// generic values carry no tag; every coordinate starts at 0.
TEST(ColorValues, DefaultsAreZeroUnderD65TwoDegreeOrInSRGB) {
  const ColorXYZ xyz;
  EXPECT_EQ(0, xyz.X);
  EXPECT_EQ(0, xyz.Y);
  EXPECT_EQ(0, xyz.Z);
  expectD65Two(xyz.illuminantObserver);
  const ColorLab lab;
  EXPECT_EQ(0, lab.L);
  EXPECT_EQ(0, lab.a);
  EXPECT_EQ(0, lab.b);
  expectD65Two(lab.illuminantObserver);
  const ColorLCh lch;
  EXPECT_EQ(0, lch.L);
  EXPECT_EQ(0, lch.C);
  EXPECT_EQ(0, lch.h);
  expectD65Two(lch.illuminantObserver);
  const ColorLuv luv;
  EXPECT_EQ(0, luv.L);
  EXPECT_EQ(0, luv.u);
  EXPECT_EQ(0, luv.v);
  expectD65Two(luv.illuminantObserver);
  const ColorHunterLab hunter;
  EXPECT_EQ(0, hunter.L);
  EXPECT_EQ(0, hunter.a);
  EXPECT_EQ(0, hunter.b);
  expectD65Two(hunter.illuminantObserver);
  const ColorYxy yxy;
  EXPECT_EQ(0, yxy.Y);
  EXPECT_EQ(0, yxy.x);
  EXPECT_EQ(0, yxy.y);
  expectD65Two(yxy.illuminantObserver);
  const ColorYellowness yellowness;
  EXPECT_EQ(0, yellowness.yellowness);
  expectD65Two(yellowness.illuminantObserver);
  const ColorRGB rgb;
  EXPECT_EQ(0, rgb.R);
  EXPECT_EQ(0, rgb.G);
  EXPECT_EQ(0, rgb.B);
  EXPECT_EQ(RGB_SPACE_SRGB, rgb.rgbSpace);
  const ColorYUV yuv;
  EXPECT_EQ(0, yuv.Y);
  EXPECT_EQ(0, yuv.U);
  EXPECT_EQ(0, yuv.V);
  EXPECT_EQ(RGB_SPACE_SRGB, yuv.rgbSpace);
  const ColorCMYK cmyk;
  EXPECT_EQ(0, cmyk.C);
  EXPECT_EQ(0, cmyk.M);
  EXPECT_EQ(0, cmyk.Y);
  EXPECT_EQ(0, cmyk.K);
  const ColorADC adc;
  EXPECT_EQ(0, adc.adc1);
  EXPECT_EQ(0, adc.adc2);
  EXPECT_EQ(0, adc.adc3);
  EXPECT_EQ(0, adc.temperature);
  const ColorGeneric generic;
  EXPECT_EQ(0, generic.component1);
  EXPECT_EQ(0, generic.component2);
  EXPECT_EQ(0, generic.component3);
}

TEST(ColorValues, ConstructorsStoreFieldsInOrderUnchecked) {
  const ColorCMYK cmyk(1, 2, 3, 4);
  EXPECT_EQ(1, cmyk.C);
  EXPECT_EQ(2, cmyk.M);
  EXPECT_EQ(3, cmyk.Y);
  EXPECT_EQ(4, cmyk.K);
  // Out-of-range coordinates (-1, 300) and an RGBSpaces value cast from 99 are all stored as
  // given.
  const ColorRGB rgb(-1, 300, 2, static_cast<RGBSpaces>(99));
  EXPECT_EQ(-1, rgb.R);
  EXPECT_EQ(300, rgb.G);
  EXPECT_EQ(2, rgb.B);
  EXPECT_EQ(99, rgb.rgbSpace);
  const ColorYellowness yellowness(7.5, kF11Ten);
  EXPECT_EQ(7.5, yellowness.yellowness);
  // The pair is checked through its operator==, which compares both illuminant and observer.
  EXPECT_TRUE(yellowness.illuminantObserver == kF11Ten);
  const ColorADC adc(100, -5, 7, 31.5);
  EXPECT_EQ(100, adc.adc1);
  EXPECT_EQ(-5, adc.adc2);
  EXPECT_EQ(7, adc.adc3);
  EXPECT_EQ(31.5, adc.temperature);
}

TEST(ColorGeneric, TaggingKeepsCoordinatesAndTakesThePairOrSpace) {
  const ColorGeneric g(1, 2, 3);
  // Tagging does no colorimetric conversion: the coordinates pass through unchanged under the new
  // type's field names.
  const ColorXYZ xyz = g.toXYZ(kF11Ten);
  EXPECT_EQ(1, xyz.X);
  EXPECT_EQ(2, xyz.Y);
  EXPECT_EQ(3, xyz.Z);
  EXPECT_TRUE(xyz.illuminantObserver == kF11Ten);
  const ColorLab lab = g.toLab(kF11Ten);
  EXPECT_EQ(1, lab.L);
  EXPECT_EQ(2, lab.a);
  EXPECT_EQ(3, lab.b);
  EXPECT_TRUE(lab.illuminantObserver == kF11Ten);
  const ColorLCh lch = g.toLCh(kF11Ten);
  EXPECT_EQ(1, lch.L);
  EXPECT_EQ(2, lch.C);
  EXPECT_EQ(3, lch.h);
  EXPECT_TRUE(lch.illuminantObserver == kF11Ten);
  const ColorLuv luv = g.toLuv(kF11Ten);
  EXPECT_EQ(1, luv.L);
  EXPECT_EQ(2, luv.u);
  EXPECT_EQ(3, luv.v);
  EXPECT_TRUE(luv.illuminantObserver == kF11Ten);
  const ColorHunterLab hunter = g.toHunterLab(kF11Ten);
  EXPECT_EQ(1, hunter.L);
  EXPECT_EQ(2, hunter.a);
  EXPECT_EQ(3, hunter.b);
  EXPECT_TRUE(hunter.illuminantObserver == kF11Ten);
  const ColorYxy yxy = g.toYxy(kF11Ten);
  EXPECT_EQ(1, yxy.Y);
  EXPECT_EQ(2, yxy.x);
  EXPECT_EQ(3, yxy.y);
  EXPECT_TRUE(yxy.illuminantObserver == kF11Ten);
  const ColorRGB rgb = g.toRGB(RGB_SPACE_PROPHOTO_RGB);
  EXPECT_EQ(1, rgb.R);
  EXPECT_EQ(2, rgb.G);
  EXPECT_EQ(3, rgb.B);
  EXPECT_EQ(RGB_SPACE_PROPHOTO_RGB, rgb.rgbSpace);
  // An RGBSpaces value cast from an int is also stored as given.
  const ColorYUV yuv = g.toYUV(static_cast<RGBSpaces>(16));
  EXPECT_EQ(1, yuv.Y);
  EXPECT_EQ(2, yuv.U);
  EXPECT_EQ(3, yuv.V);
  EXPECT_EQ(16, yuv.rgbSpace);
}

TEST(ColorGeneric, EveryClassGivesItsCoordinatesBack) {
  auto expect123 = [](const ColorGeneric& g) {
    EXPECT_EQ(1, g.component1);
    EXPECT_EQ(2, g.component2);
    EXPECT_EQ(3, g.component3);
  };
  expect123(ColorXYZ(1, 2, 3, kF11Ten).toGeneric());
  expect123(ColorLab(1, 2, 3, kF11Ten).toGeneric());
  expect123(ColorLCh(1, 2, 3, kF11Ten).toGeneric());
  expect123(ColorLuv(1, 2, 3, kF11Ten).toGeneric());
  ColorHunterLab hunter(1, 2, 3, kF11Ten);
  expect123(hunter.toGeneric());
  expect123(ColorYxy(1, 2, 3, kF11Ten).toGeneric());
  expect123(ColorRGB(1, 2, 3, RGB_SPACE_APPLE_RGB).toGeneric());
  expect123(ColorYUV(1, 2, 3, RGB_SPACE_APPLE_RGB).toGeneric());

  // ADC's integer channels come back as doubles. The temperature has no place in a ColorGeneric
  // and is dropped.
  const ColorGeneric adc = ColorADC(100, -5, 7, 31.5).toGeneric();
  EXPECT_EQ(100.0, adc.component1);
  EXPECT_EQ(-5.0, adc.component2);
  EXPECT_EQ(7.0, adc.component3);
}

TEST(ColorGeneric, ToADCRoundsHalfUpAndKeepsTheTemperature) {
  // Rounding sends halves toward +infinity: 2.5 gives 3, -2.5 gives -2 and 0.4999 gives 0. Below,
  // -0.5 gives 0 while -0.5000001 gives -1, and 65535.49 gives 65535. The temperature argument is
  // stored unchanged.
  const ColorADC adc = ColorGeneric(2.5, -2.5, 0.4999).toADC(25.0);
  EXPECT_EQ(3, adc.adc1);
  EXPECT_EQ(-2, adc.adc2);
  EXPECT_EQ(0, adc.adc3);
  EXPECT_EQ(25.0, adc.temperature);
  const ColorADC more = ColorGeneric(-0.5, -0.5000001, 65535.49).toADC(-3.0);
  EXPECT_EQ(0, more.adc1);
  EXPECT_EQ(-1, more.adc2);
  EXPECT_EQ(65535, more.adc3);
  EXPECT_EQ(-3.0, more.temperature);
}

TEST(ColorGeneric, ToADCSaturatesOutsideThe32BitRangeAndMapsNaNToZero) {
  const double inf = std::numeric_limits<double>::infinity();
  // 2147483646.6 rounds to 2147483647, the int32 maximum; 1e300 and infinity clamp there too. The
  // minimum is written as -2147483647 - 1 because 2147483648 does not fit an int literal. NaN
  // becomes 0 without disturbing the other channels.
  const ColorADC big = ColorGeneric(2147483646.6, 1e300, inf).toADC(0);
  EXPECT_EQ(2147483647, big.adc1);
  EXPECT_EQ(2147483647, big.adc2);
  EXPECT_EQ(2147483647, big.adc3);
  const ColorADC small = ColorGeneric(-2147483648.4, -1e300, -inf).toADC(0);
  EXPECT_EQ(-2147483647 - 1, small.adc1);
  EXPECT_EQ(-2147483647 - 1, small.adc2);
  EXPECT_EQ(-2147483647 - 1, small.adc3);
  const ColorADC nan = ColorGeneric(std::nan(""), 1, -1).toADC(0);
  EXPECT_EQ(0, nan.adc1);
  EXPECT_EQ(1, nan.adc2);
  EXPECT_EQ(-1, nan.adc3);
}

TEST(ColorGeneric, ComponentDifferences) {
  const ColorGeneric c(0, 3, 4), origin(0, 0, 0);
  // A 3-4-5 triangle: the distance is 5, the component 2-3 difference alone is also 5, and
  // component 1 contributes 0.
  EXPECT_EQ(5, c.distanceFromReference(origin));
  EXPECT_EQ(5, c.component23DifferenceFromReference(origin));
  EXPECT_EQ(0, c.component1DifferenceFromReference(origin));
  // 1-4-8 and 2-3-6 are Pythagorean quadruples: |(1, 4, 8)| = 9, |(4, 8)| = sqrt(80).
  const ColorGeneric p(11, 24, 38), r(10, 20, 30);
  EXPECT_EQ(9, p.distanceFromReference(r));
  EXPECT_DOUBLE_EQ(std::sqrt(80.0), p.component23DifferenceFromReference(r));
  EXPECT_EQ(1, p.component1DifferenceFromReference(r));
  EXPECT_EQ(4, p.component2DifferenceFromReference(r));
  EXPECT_EQ(8, p.component3DifferenceFromReference(r));
  // Differences are signed, sample minus reference, so swapping the arguments flips the sign.
  EXPECT_EQ(-8, r.component3DifferenceFromReference(p));
}

TEST(ColorYellowness, ScalesAndDiffers) {
  const ColorYellowness y(12.5, kF11Ten);
  // Normalizing divides by 100, so 12.5 becomes 0.125, and the pair is kept.
  const ColorYellowness n = y.toNormalizedYellowness();
  EXPECT_EQ(0.125, n.yellowness);
  EXPECT_TRUE(n.illuminantObserver == kF11Ten);
  const ColorGeneric g = y.toGeneric();
  EXPECT_EQ(12.5, g.component1);
  EXPECT_EQ(0, g.component2);
  EXPECT_EQ(0, g.component3);
  // 12.5 - 10 = 2.5. The reference's default pair differs from kF11Ten, and the difference ignores
  // that.
  EXPECT_EQ(2.5, y.differenceFromReference(ColorYellowness(10, ColorIlluminantObserver())));
}
