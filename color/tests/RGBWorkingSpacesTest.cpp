// RGB working spaces: their matrices against the published primaries and whites, the published
// sRGB and Adobe RGB (1998) values, round trips, and the illuminant and table checks.

#include <gtest/gtest.h>

#include <random>

#include "huemetry/Colors.h"
#include "krx_testing/huemetry/IlluminantObserverPairs.h"

using namespace huemetry;
using krx_testing::allPairs;

namespace {

const ColorIlluminantObserver kD65(ILLUMINANT_D65, OBSERVER_2_DEG);
const ColorIlluminantObserver kD50(ILLUMINANT_D50, OBSERVER_2_DEG);

// The pair a working space asks for; the equal-energy white only by a direct write.
ColorIlluminantObserver pairOf(IlluminantType white) {
  ColorIlluminantObserver pair(ILLUMINANT_D65, OBSERVER_10_DEG);
  pair.illuminant = white;
  return pair;
}

// Published chromaticities of the primaries and the white (X, Z with Y = 1) of each space
// (B. Lindbloom, "RGB Working Space Information"; the sRGB and Adobe RGB (1998) rows are those
// of IEC 61966-2-1 and of Adobe RGB (1998) Color Image Encoding).
struct Space {
  RGBSpaces space;
  IlluminantType white;
  double xy[3][2];
  double whiteXZ[2];
};
// clang-format off
constexpr double D65[2] = {0.95047, 1.08883}, D50[2] = {0.96422, 0.82521},
                 C[2] = {0.98074, 1.18232}, E[2] = {1.0, 1.0};
const Space kSpaces[] = {
    {RGB_SPACE_ADOBE_RGB_1998, ILLUMINANT_D65, {{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}}, {D65[0], D65[1]}},
    {RGB_SPACE_APPLE_RGB, ILLUMINANT_D65, {{0.625, 0.34}, {0.28, 0.595}, {0.155, 0.07}}, {D65[0], D65[1]}},
    {RGB_SPACE_BEST_RGB, ILLUMINANT_D50, {{0.7347, 0.2653}, {0.215, 0.775}, {0.13, 0.035}}, {D50[0], D50[1]}},
    {RGB_SPACE_BETA_RGB, ILLUMINANT_D50, {{0.6888, 0.3112}, {0.1986, 0.7551}, {0.1265, 0.0352}}, {D50[0], D50[1]}},
    {RGB_SPACE_BRUCE_RGB, ILLUMINANT_D65, {{0.64, 0.33}, {0.28, 0.65}, {0.15, 0.06}}, {D65[0], D65[1]}},
    {RGB_SPACE_CIE_RGB, static_cast<IlluminantType>(-1), {{0.735, 0.265}, {0.274, 0.717}, {0.167, 0.009}}, {E[0], E[1]}},
    {RGB_SPACE_COLOR_MATCH_RGB, ILLUMINANT_D50, {{0.63, 0.34}, {0.295, 0.605}, {0.15, 0.075}}, {D50[0], D50[1]}},
    {RGB_SPACE_DON_RGB_4, ILLUMINANT_D50, {{0.696, 0.3}, {0.215, 0.765}, {0.13, 0.035}}, {D50[0], D50[1]}},
    {RGB_SPACE_ECI_RGB, ILLUMINANT_D50, {{0.67, 0.33}, {0.21, 0.71}, {0.14, 0.08}}, {D50[0], D50[1]}},
    {RGB_SPACE_EKTA_SPACE_PS5, ILLUMINANT_D50, {{0.695, 0.305}, {0.26, 0.7}, {0.11, 0.005}}, {D50[0], D50[1]}},
    {RGB_SPACE_NTSC_RGB, ILLUMINANT_C, {{0.67, 0.33}, {0.21, 0.71}, {0.14, 0.08}}, {C[0], C[1]}},
    {RGB_SPACE_PAL_SECAM_RGB, ILLUMINANT_D65, {{0.64, 0.33}, {0.29, 0.6}, {0.15, 0.06}}, {D65[0], D65[1]}},
    {RGB_SPACE_PROPHOTO_RGB, ILLUMINANT_D50, {{0.7347, 0.2653}, {0.1596, 0.8404}, {0.0366, 0.0001}}, {D50[0], D50[1]}},
    {RGB_SPACE_SMPTE_C_RGB, ILLUMINANT_D65, {{0.63, 0.34}, {0.31, 0.595}, {0.155, 0.07}}, {D65[0], D65[1]}},
    {RGB_SPACE_SRGB, ILLUMINANT_D65, {{0.64, 0.33}, {0.3, 0.6}, {0.15, 0.06}}, {D65[0], D65[1]}},
    {RGB_SPACE_WIDE_GAMUT_RGB, ILLUMINANT_D50, {{0.735, 0.265}, {0.115, 0.826}, {0.157, 0.018}}, {D50[0], D50[1]}},
};
// clang-format on

// RGB→XYZ from the primaries: columns (x/y, 1, (1 − x − y)/y) scaled so that they sum to the
// white (Lindbloom, "RGB/XYZ Matrices").
void matrixFromPrimaries(const Space& s, double m[3][3]) {
  double p[3][3];
  for (int c = 0; c < 3; ++c) {
    const double x = s.xy[c][0], y = s.xy[c][1];
    p[0][c] = x / y;
    p[1][c] = 1;
    p[2][c] = (1 - x - y) / y;
  }
  const double det = p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
                     p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
                     p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0]);
  double inverse[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      inverse[r][c] = (p[r1][c1] * p[r2][c2] - p[r1][c2] * p[r2][c1]) / det;
    }
  }
  const double white[3] = {s.whiteXZ[0], 1.0, s.whiteXZ[1]};
  for (int c = 0; c < 3; ++c) {
    const double scale =
        inverse[c][0] * white[0] + inverse[c][1] * white[1] + inverse[c][2] * white[2];
    for (int r = 0; r < 3; ++r) m[r][c] = p[r][c] * scale;
  }
}

void expectRGB(double R, double G, double B, const ColorRGB& rgb, double tolerance) {
  EXPECT_NEAR(R, rgb.R, tolerance);
  EXPECT_NEAR(G, rgb.G, tolerance);
  EXPECT_NEAR(B, rgb.B, tolerance);
}

void expectXYZ(double X, double Y, double Z, const ColorXYZ& xyz, double tolerance) {
  EXPECT_NEAR(X, xyz.X, tolerance);
  EXPECT_NEAR(Y, xyz.Y, tolerance);
  EXPECT_NEAR(Z, xyz.Z, tolerance);
}

template <typename Call>
void expectThrowText(const char* text, Call call) {
  try {
    call();
    ADD_FAILURE() << "no throw, expected " << text;
  } catch (const char* thrown) {
    EXPECT_STREQ(text, thrown);
  }
}

}  // namespace

// Pure primaries pass the sRGB curve unchanged (0 and 1), so they show the matrix columns.
TEST(RGBWorkingSpaces, MatricesFollowFromThePublishedPrimariesAndWhites) {
  for (const Space& s : kSpaces) {
    double expected[3][3];
    matrixFromPrimaries(s, expected);
    for (int c = 0; c < 3; ++c) {
      const ColorRGB primary(c == 0 ? 255 : 0, c == 1 ? 255 : 0, c == 2 ? 255 : 0, s.space);
      const ColorXYZ xyz = primary.toXYZ(pairOf(s.white));
      EXPECT_NEAR(100 * expected[0][c], xyz.X, 1e-4) << "space " << s.space << " column " << c;
      EXPECT_NEAR(100 * expected[1][c], xyz.Y, 1e-4) << "space " << s.space << " column " << c;
      EXPECT_NEAR(100 * expected[2][c], xyz.Z, 1e-4) << "space " << s.space << " column " << c;
    }
  }
}

TEST(RGBWorkingSpaces, EverySpaceRoundTripsThroughXYZ) {
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> component(0.5, 254.5);
  for (const Space& s : kSpaces) {
    const ColorIlluminantObserver pair = pairOf(s.white);
    for (int i = 0; i < 500; ++i) {
      const ColorRGB rgb(component(random), component(random), component(random), s.space);
      const ColorXYZ xyz = rgb.toXYZ(pair);
      ColorXYZ asked = xyz;
      asked.illuminantObserver = pair;
      const ColorRGB back = asked.toRGB(s.space);
      // The stored matrices are inverse to about 1e-7; the sRGB curve's steep foot (12.92·255)
      // magnifies that in dark components.
      expectRGB(rgb.R, rgb.G, rgb.B, back, 1e-3);
      EXPECT_EQ(s.space, back.rgbSpace);
      // And from XYZ: the YUV road too.
      const ColorXYZ again = asked.toYUV(s.space).toXYZ(pair);
      expectXYZ(xyz.X, xyz.Y, xyz.Z, again, 1e-4);
    }
  }
}

// The standards round their matrices to four or five digits, and take D65 with Z = 1.0890
// where the tables use 1.08883: blue's Z may differ by that 0.017 in 100.
constexpr double kPublishedDigits = 0.03;

// IEC 61966-2-1: the sRGB primaries and white in XYZ (four-digit matrix), and the transfer
// function's value for the 8-bit code 128, 0.2158605.
TEST(RGBWorkingSpaces, SRGBMatchesItsStandard) {
  const double d = kPublishedDigits;
  expectXYZ(41.24, 21.26, 1.93, ColorRGB(255, 0, 0, RGB_SPACE_SRGB).toXYZ(kD65), d);
  expectXYZ(35.76, 71.52, 11.92, ColorRGB(0, 255, 0, RGB_SPACE_SRGB).toXYZ(kD65), d);
  expectXYZ(18.05, 7.22, 95.05, ColorRGB(0, 0, 255, RGB_SPACE_SRGB).toXYZ(kD65), d);
  expectXYZ(95.05, 100, 108.9, ColorRGB(255, 255, 255, RGB_SPACE_SRGB).toXYZ(kD65), d);
  EXPECT_NEAR(21.58605, ColorRGB(128, 128, 128, RGB_SPACE_SRGB).toXYZ(kD65).Y, 1e-4);
  // The standard's inverse matrix: R = 3.2406·X − 1.5372·Y − 0.4986·Z on the red primary.
  expectRGB(255, 0, 0, ColorXYZ(41.24, 21.26, 1.93, kD65).toRGB(RGB_SPACE_SRGB), 0.2);
}

// Adobe RGB (1998) Color Image Encoding, 4.3.4: normalized primaries in XYZ.
TEST(RGBWorkingSpaces, AdobeRGBMatchesItsSpecification) {
  const RGBSpaces adobe = RGB_SPACE_ADOBE_RGB_1998;
  const double d = kPublishedDigits;
  expectXYZ(57.667, 29.734, 2.703, ColorRGB(255, 0, 0, adobe).toXYZ(kD65), d);
  expectXYZ(18.556, 62.736, 7.069, ColorRGB(0, 255, 0, adobe).toXYZ(kD65), d);
  expectXYZ(18.823, 7.529, 99.134, ColorRGB(0, 0, 255, adobe).toXYZ(kD65), d);
  expectRGB(0, 0, 255, ColorXYZ(18.823, 7.529, 99.134, kD65).toRGB(adobe), 0.2);
}

TEST(RGBWorkingSpaces, WorkedExamples) {
  const ColorIlluminantObserver d65ten(ILLUMINANT_D65, OBSERVER_10_DEG);
  const ColorXYZ white = ColorRGB(255, 255, 255, RGB_SPACE_SRGB).toXYZ(d65ten);
  expectXYZ(95.047, 100.00001, 108.883, white, 1e-5);
  EXPECT_TRUE(white.illuminantObserver == kD65);  // tagged 2 degree whatever was asked
  expectRGB(255, 255, 255, white.toRGB(RGB_SPACE_SRGB), 2e-5);

  expectXYZ(96.422, 100, 82.521, ColorRGB(255, 255, 255, RGB_SPACE_PROPHOTO_RGB).toXYZ(kD50), 1e-5);

  const ColorRGB adobe = ColorXYZ(50, 40, 10, kD65).toRGB(RGB_SPACE_ADOBE_RGB_1998);
  expectRGB(225.962, 141.863, 69.807, adobe, 1e-3);
  EXPECT_EQ(RGB_SPACE_ADOBE_RGB_1998, adobe.rgbSpace);
  expectXYZ(50, 40, 10, adobe.toXYZ(kD65), 1e-5);

  expectRGB(249.948, 141.863, 64.420, ColorXYZ(50, 40, 10, kD65).toRGB(RGB_SPACE_SRGB), 1e-3);
  const ColorXYZ brown = ColorRGB(128, 64, 32, RGB_SPACE_SRGB).toXYZ(kD65);
  expectXYZ(10.9972, 8.3616, 2.4010, brown, 1e-4);
  expectRGB(128, 64, 32, brown.toRGB(RGB_SPACE_SRGB), 1e-4);
}

TEST(RGBWorkingSpaces, ClipsOutsideTheGamut) {
  // Saturated spectral green and a too-bright white.
  expectRGB(0, 255, 0, ColorXYZ(20, 80, 5, kD65).toRGB(RGB_SPACE_SRGB), 0);
  expectRGB(255, 255, 255, ColorXYZ(190, 200, 217, kD65).toRGB(RGB_SPACE_SRGB), 0);
}

TEST(RGBWorkingSpaces, RefusesAnIlluminantThatIsNotTheSpacesWhite) {
  expectThrowText("Not the default RGB space illuminant",
                  [] { ColorRGB(255, 255, 255, RGB_SPACE_PROPHOTO_RGB).toXYZ(kD65); });
  expectThrowText("Not the default RGB space illuminant",
                  [] { ColorXYZ(50, 40, 10, kD50).toRGB(RGB_SPACE_SRGB); });
  // The observer is not compared.
  EXPECT_NO_THROW(ColorXYZ(50, 40, 10, ColorIlluminantObserver(ILLUMINANT_D50, OBSERVER_10_DEG))
                      .toRGB(RGB_SPACE_PROPHOTO_RGB));
  // No pair a constructor makes reaches the equal-energy white of CIE RGB.
  for (const ColorIlluminantObserver& pair : allPairs()) {
    expectThrowText("Not the default RGB space illuminant",
                    [&] { ColorXYZ(50, 40, 10, pair).toRGB(RGB_SPACE_CIE_RGB); });
  }
  // Through the other spaces and through YUV.
  expectThrowText("Not the default RGB space illuminant",
                  [] { ColorLab(50, 10, 10, kD50).toRGB(RGB_SPACE_SRGB); });
  expectThrowText("Not the default RGB space illuminant",
                  [] { ColorYUV(100, 10, 10, RGB_SPACE_SRGB).toLab(kD50); });
}

TEST(RGBWorkingSpaces, CIERGBTagsItsXYZD65) {
  const ColorXYZ xyz =
      ColorRGB(255, 255, 255, RGB_SPACE_CIE_RGB).toXYZ(pairOf(static_cast<IlluminantType>(-1)));
  expectXYZ(100, 100, 100, xyz, 1e-4);
  EXPECT_TRUE(xyz.illuminantObserver == kD65);
}

TEST(RGBWorkingSpaces, RefusesASpaceOutsideTheTable) {
  for (int space : {16, -1, 1000}) {
    const RGBSpaces bad = static_cast<RGBSpaces>(space);
    expectThrowText("Not a valid RGB space", [&] { ColorXYZ(50, 40, 10, kD65).toRGB(bad); });
    expectThrowText("Not a valid RGB space", [&] { ColorXYZ(50, 40, 10, kD65).toYUV(bad); });
    expectThrowText("Not a valid RGB space", [&] { ColorRGB(1, 2, 3, bad).toXYZ(kD65); });
    expectThrowText("Not a valid RGB space", [&] { ColorRGB(1, 2, 3, bad).toLab(kD65); });
    expectThrowText("Not a valid RGB space", [&] { ColorYUV(1, 2, 3, bad).toXYZ(kD65); });
    expectThrowText("Not a valid RGB space", [&] { ColorLab(50, 1, 2, kD65).toRGB(bad); });
    // Operations that use no table still work.
    EXPECT_EQ(bad, ColorRGB(1, 2, 3, bad).toYUV().rgbSpace);
    EXPECT_EQ(bad, ColorYUV(1, 2, 3, bad).toRGB().rgbSpace);
  }
}

// Every space reached from RGB carries the space's white with the 2-degree observer.
TEST(RGBWorkingSpaces, ConversionsFromRGBCarryTheSpacesWhite) {
  const ColorIlluminantObserver d50ten(ILLUMINANT_D50, OBSERVER_10_DEG);
  const ColorRGB rgb(128, 64, 32, RGB_SPACE_PROPHOTO_RGB);
  const ColorXYZ xyz = rgb.toXYZ(d50ten);
  EXPECT_TRUE(xyz.illuminantObserver == kD50);
  const ColorLab lab = rgb.toLab(d50ten);
  const ColorLab expectedLab = xyz.toLab();
  EXPECT_EQ(expectedLab.L, lab.L);
  EXPECT_EQ(expectedLab.a, lab.a);
  EXPECT_EQ(expectedLab.b, lab.b);
  EXPECT_TRUE(lab.illuminantObserver == kD50);
  EXPECT_EQ(expectedLab.toLCh().h, rgb.toLCh(d50ten).h);
  EXPECT_EQ(xyz.toLuv().u, rgb.toLuv(d50ten).u);
  EXPECT_EQ(xyz.toYxy().x, rgb.toYxy(d50ten).x);
  EXPECT_EQ(xyz.toHunterLab().b, rgb.toHunterLab(d50ten).b);
  EXPECT_TRUE(rgb.toYxy(d50ten).illuminantObserver == kD50);

  const ColorYUV yuv = rgb.toYUV();
  EXPECT_NEAR(lab.L, yuv.toLab(d50ten).L, 1e-9);
  EXPECT_NEAR(xyz.Z, yuv.toXYZ(d50ten).Z, 1e-9);
  EXPECT_NEAR(xyz.toYxy().y, yuv.toYxy(d50ten).y, 1e-9);
  EXPECT_NEAR(xyz.toLuv().v, yuv.toLuv(d50ten).v, 1e-9);
  EXPECT_NEAR(xyz.toLCh().C, yuv.toLCh(d50ten).C, 1e-9);
  EXPECT_NEAR(xyz.toHunterLab().a, yuv.toHunterLab(d50ten).a, 1e-9);
}

// The roads from every space into RGB and YUV and back.
TEST(RGBWorkingSpaces, OtherSpacesReachRGBThroughXYZ) {
  const ColorXYZ xyz(30, 25, 20, kD65);
  const ColorRGB direct = xyz.toRGB(RGB_SPACE_SRGB);
  auto same = [&](const ColorRGB& rgb) { expectRGB(direct.R, direct.G, direct.B, rgb, 1e-9); };
  same(xyz.toLab().toRGB(RGB_SPACE_SRGB));
  same(xyz.toLCh().toRGB(RGB_SPACE_SRGB));
  same(xyz.toLuv().toRGB(RGB_SPACE_SRGB));
  ColorHunterLab hunter = xyz.toHunterLab();
  same(hunter.toRGB(RGB_SPACE_SRGB));
  same(xyz.toYxy().toRGB(RGB_SPACE_SRGB));
  same(xyz.toLab().toYUV(RGB_SPACE_SRGB).toRGB());
  same(xyz.toLCh().toYUV(RGB_SPACE_SRGB).toRGB());
  same(xyz.toLuv().toYUV(RGB_SPACE_SRGB).toRGB());
  same(hunter.toYUV(RGB_SPACE_SRGB).toRGB());
  same(xyz.toYxy().toYUV(RGB_SPACE_SRGB).toRGB());
}
