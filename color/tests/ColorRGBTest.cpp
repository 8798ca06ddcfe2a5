// Companding curves, YUV, CMYK and clipping of RGB values.

#include <gtest/gtest.h>

#include <cmath>

#include "huemetry/Colors.h"

using namespace huemetry;

namespace {

void expectRGB(double R, double G, double B, const ColorRGB& rgb, double tolerance) {
  EXPECT_NEAR(R, rgb.R, tolerance);
  EXPECT_NEAR(G, rgb.G, tolerance);
  EXPECT_NEAR(B, rgb.B, tolerance);
}

}  // namespace

TEST(ColorRGB, NormalizingAndScalingAnswerSRGB) {
  const ColorRGB rgb(51, 102, 255, RGB_SPACE_PROPHOTO_RGB);
  const ColorRGB normalized = rgb.toNormalizedRGB();
  expectRGB(0.2, 0.4, 1.0, normalized, 1e-15);
  EXPECT_EQ(RGB_SPACE_SRGB, normalized.rgbSpace);
  const ColorRGB scaled = ColorRGB(0.2, 0.4, 1, RGB_SPACE_PROPHOTO_RGB).toScaledRGB();
  expectRGB(51, 102, 255, scaled, 1e-12);
  EXPECT_EQ(RGB_SPACE_SRGB, scaled.rgbSpace);
}

// Values computed by hand from each curve's definition (sRGB: IEC 61966-2-1; L*: CIE L*/100 with
// κ = 903.3).
TEST(ColorRGB, CompandingCurves) {
  struct Case {
    CompandingType type;
    double gamma, in, forward, inverse;
  };
  const Case cases[] = {
      {COMPANDING_SRGB, 0, 0.5, 0.7353569830524495, 0.21404114048223255},
      {COMPANDING_SRGB, 0, 0.002, 0.02584, 0.002 / 12.92},
      {COMPANDING_GAMMA, 2.2, 0.5, 0.7297400528407231, std::pow(0.5, 2.2)},
      {COMPANDING_GAMMA, 1.8, 0.25, std::pow(0.25, 1 / 1.8), std::pow(0.25, 1.8)},
      {COMPANDING_L, 0, 0.18, 0.49496, std::pow(0.34 / 1.16, 3)},
      {COMPANDING_L, 0, 0.005, 0.045165, 0.005 * 100 / 903.3},
  };
  for (const Case& c : cases) {
    const ColorRGB rgb(c.in, c.in, c.in, RGB_SPACE_ADOBE_RGB_1998);
    const ColorRGB forward = rgb.companding(c.type, c.gamma);
    expectRGB(c.forward, c.forward, c.forward, forward, 5e-6);
    EXPECT_EQ(RGB_SPACE_SRGB, forward.rgbSpace);
    const ColorRGB inverse = rgb.inverseCompanding(c.type, c.gamma);
    expectRGB(c.inverse, c.inverse, c.inverse, inverse, 1e-12);
    EXPECT_EQ(RGB_SPACE_SRGB, inverse.rgbSpace);
    // And back.
    expectRGB(c.in, c.in, c.in, forward.inverseCompanding(c.type, c.gamma), 1e-12);
  }
  // L*: both branches meet at 0.08 for 216/24389.
  const double knee = 216.0 / 24389.0;
  EXPECT_NEAR(0.08, ColorRGB(knee, 0, 0, RGB_SPACE_SRGB).companding(COMPANDING_L, 0).R, 1e-4);
  expectRGB(0.18, 0.18, 0.18,
            ColorRGB(0.49496, 0.49496, 0.49496, RGB_SPACE_SRGB).inverseCompanding(COMPANDING_L, 0),
            5e-6);
}

TEST(ColorRGB, RefusesAnUnknownCompandingType) {
  for (int type : {3, -1}) {
    for (bool inverse : {false, true}) {
      try {
        const ColorRGB rgb(0.5, 0.5, 0.5, RGB_SPACE_SRGB);
        if (inverse) {
          rgb.inverseCompanding(static_cast<CompandingType>(type), 2.2);
        } else {
          rgb.companding(static_cast<CompandingType>(type), 2.2);
        }
        FAIL() << "no throw for " << type;
      } catch (const char* text) {
        EXPECT_STREQ("Not a valid companding type", text);
      }
    }
  }
}

// ITU-R BT.601 luma with the analogue U, V factors, by hand.
TEST(ColorRGB, YUVBothWays) {
  const ColorYUV red = ColorRGB(255, 0, 0, RGB_SPACE_APPLE_RGB).toYUV();
  EXPECT_NEAR(76.245, red.Y, 1e-12);
  EXPECT_NEAR(-37.51254, red.U, 1e-12);
  EXPECT_NEAR(156.768135, red.V, 1e-12);
  EXPECT_EQ(RGB_SPACE_APPLE_RGB, red.rgbSpace);
  const ColorRGB back = red.toRGB();
  expectRGB(255, 0, 0, back, 1e-12);
  EXPECT_EQ(RGB_SPACE_APPLE_RGB, back.rgbSpace);
  // Not clipped either way.
  expectRGB(-20, 300, 128, ColorRGB(-20, 300, 128, RGB_SPACE_SRGB).toYUV().toRGB(), 1e-12);
}

TEST(ColorRGB, CMYKBothWays) {
  struct Case {
    double R, G, B, C, M, Y, K;
  };
  const Case cases[] = {
      {128, 64, 32, 0, 50, 75, 100 * (1 - 128 / 255.0)},
      {0, 0, 0, 0, 0, 0, 100},
      {255, 255, 255, 0, 0, 0, 0},
      {255, 0, 0, 0, 100, 100, 0},
      {51, 102, 204, 75, 50, 0, 20},
  };
  for (const Case& c : cases) {
    const ColorCMYK cmyk = ColorRGB(c.R, c.G, c.B, RGB_SPACE_SRGB).toCMYK();
    EXPECT_NEAR(c.C, cmyk.C, 1e-9);
    EXPECT_NEAR(c.M, cmyk.M, 1e-9);
    EXPECT_NEAR(c.Y, cmyk.Y, 1e-9);
    EXPECT_NEAR(c.K, cmyk.K, 1e-9);
    const ColorRGB back = cmyk.tosRGB();
    expectRGB(c.R, c.G, c.B, back, 1e-9);
    EXPECT_EQ(RGB_SPACE_SRGB, back.rgbSpace);
  }
  expectRGB(183.6, 137.7, 91.8, ColorCMYK(20, 40, 60, 10).tosRGB(), 1e-9);
  // Not clipped.
  expectRGB(-25.5, 255, 255, ColorCMYK(110, 0, 0, 0).tosRGB(), 1e-9);
}

TEST(ColorRGB, SaturationClipsIntoTheRange) {
  ColorRGB scaled(-3, 128, 300, RGB_SPACE_PROPHOTO_RGB);
  scaled.colorSaturation(false);
  expectRGB(0, 128, 255, scaled, 0);
  EXPECT_EQ(RGB_SPACE_PROPHOTO_RGB, scaled.rgbSpace);
  ColorRGB normalized(-0.1, 0.5, 1.2, RGB_SPACE_SRGB);
  normalized.colorSaturation(true);
  expectRGB(0, 0.5, 1, normalized, 0);
}
