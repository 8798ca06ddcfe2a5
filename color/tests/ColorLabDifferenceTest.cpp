#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "huemetry/ColorLab.h"

using huemetry::ColorIlluminantObserver;
using huemetry::ColorLab;
using huemetry::ColorLabDifferenceMode;

namespace {

constexpr ColorLabDifferenceMode kAllModes[] = {
    huemetry::DE_1976, huemetry::DE_1994_GRAPHIC_ARTS, huemetry::DE_1994_TEXTILES,
    huemetry::DE_2000, huemetry::DE_CMC_ACCEPTABILITY, huemetry::DE_CMC_PERCEPTIBILITY};

struct Lab {
  double L, a, b;
};

ColorLab toColorLab(Lab c) { return ColorLab(c.L, c.a, c.b, ColorIlluminantObserver()); }
cmsCIELab toCms(Lab c) { return cmsCIELab{c.L, c.a, c.b}; }

// Each test leaves the process-wide mode as a fresh process has it.
class ColorLabDifference : public ::testing::Test {
 protected:
  void TearDown() override { ColorLab::setColorLabDifferenceMode(huemetry::DE_1976); }

  static double distance(ColorLabDifferenceMode mode, Lab sample, Lab reference) {
    ColorLab::setColorLabDifferenceMode(mode);
    return toColorLab(sample).distanceFromReference(toColorLab(reference));
  }
};

// Random colors over the whole L*a*b* threshold range, the same sequence on every run.
std::vector<Lab> randomColors(std::size_t count, unsigned seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> lightness(1.0, 100.0);
  std::uniform_real_distribution<double> component(-128.0, 127.0);
  std::vector<Lab> colors(count);
  for (Lab& c : colors) c = Lab{lightness(random), component(random), component(random)};
  return colors;
}

}  // namespace

TEST_F(ColorLabDifference, AFreshProcessUsesCIE76) {
  EXPECT_EQ(huemetry::DE_1976, ColorLab::colorLabDifferenceMode());
}

TEST_F(ColorLabDifference, SetterStoresTheSixModesAndRefusesOthersKeepingTheMode) {
  for (ColorLabDifferenceMode mode : kAllModes) {
    ColorLab::setColorLabDifferenceMode(mode);
    EXPECT_EQ(mode, ColorLab::colorLabDifferenceMode());
  }
  ColorLab::setColorLabDifferenceMode(huemetry::DE_2000);
  for (int bad : {6, -1, 1000}) {
    try {
      ColorLab::setColorLabDifferenceMode(static_cast<ColorLabDifferenceMode>(bad));
      ADD_FAILURE() << "mode " << bad << " was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ("Not a valid CIE L*a*b* difference mode", e.what());
    }
    EXPECT_EQ(huemetry::DE_2000, ColorLab::colorLabDifferenceMode());
  }
}

TEST_F(ColorLabDifference, EqualColorsDifferByNothingUnderEveryModeAndInEveryComponent) {
  const Lab colors[] = {
      {0, 0, 0}, {50, 0, 0}, {50, 2.6772, -79.7751}, {12, -40, 33}, {100, 127, -128}};
  for (Lab c : colors) {
    for (ColorLabDifferenceMode mode : kAllModes) {
      EXPECT_EQ(0.0, distance(mode, c, c)) << "mode " << mode << " L " << c.L;
    }
    const ColorLab lab = toColorLab(c);
    EXPECT_EQ(0.0, lab.lightnessDifferenceFromReference(lab));
    EXPECT_EQ(0.0, lab.chromaDifferenceFromReference(lab));
    EXPECT_EQ(0.0, lab.componentaDifferenceFromReference(lab));
    EXPECT_EQ(0.0, lab.componentbDifferenceFromReference(lab));
    EXPECT_EQ(0.0, lab.hueDifferenceFromReference(lab));
  }
}

// G. Sharma, W. Wu, E. N. Dalal, "The CIEDE2000 color-difference formula: implementation
// notes, supplementary test data, and mathematical observations", Color Research and
// Application 30(1), 2005, Table 1: all 34 pairs (color 1, color 2, ΔE00 to four decimals).
// Pairs 9 to 15 put the two hues 180 degrees apart or nearly so (pair 10 and 14 exactly), where
// the mean hue turns over.
TEST_F(ColorLabDifference, CIEDE2000MatchesSharmaWuDalalTestDataInBothOrders) {
  struct Pair {
    Lab first, second;
    double dE00;
  };
  const Pair table[] = {
      {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
      {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
      {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
      {{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
      {{50.0000, -1.1848, -84.8006}, {50.0000, 0.0000, -82.7485}, 1.0000},
      {{50.0000, -0.9009, -85.5211}, {50.0000, 0.0000, -82.7485}, 1.0000},
      {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
      {{50.0000, -1.0000, 2.0000}, {50.0000, 0.0000, 0.0000}, 2.3669},
      {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
      {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0010}, 7.1792},
      {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
      {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0012}, 7.2195},
      {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
      {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0010, -2.4900}, 4.8045},
      {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
      {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
      {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
      {{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
      {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
      {{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
      {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
      {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2972, 0.0000}, 1.0000},
      {{50.0000, 2.5000, 0.0000}, {50.0000, 1.8634, 0.5757}, 1.0000},
      {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2592, 0.3350}, 1.0000},
      {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
      {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
      {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
      {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
      {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
      {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
      {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
      {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
      {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
      {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
  };
  int number = 0;
  for (const Pair& p : table) {
    ++number;
    EXPECT_NEAR(p.dE00, distance(huemetry::DE_2000, p.first, p.second), 1e-4) << "pair " << number;
    EXPECT_NEAR(p.dE00, distance(huemetry::DE_2000, p.second, p.first), 1e-4)
        << "pair " << number << " swapped";
  }
}

// Worked examples of the six formulas, computed by hand to four decimals. They are the check of
// CIE 1994 as defined here: its weights come from the reference's chroma alone, where
// LittleCMS's cmsCIE94DeltaE takes the geometric mean of both chromas (and fixed textile
// weights with kL 1), so the two agree only on special pairs (see the LittleCMS test below).
TEST_F(ColorLabDifference, FormulasGiveTheWorkedExamplesWithTheSampleAsObject) {
  struct Case {
    ColorLabDifferenceMode mode;
    Lab sample, reference;
    double expected;
  };
  const Lab blueS{50, 2.6772, -79.7751}, blueR{50, 0, -82.7485};
  const Lab s{55, 10, 20}, r{50, 12, 18};
  const Case cases[] = {
      {huemetry::DE_2000, blueS, blueR, 2.0425},
      {huemetry::DE_2000, blueR, blueS, 2.0425},
      {huemetry::DE_1976, blueS, blueR, 4.0011},
      {huemetry::DE_1994_GRAPHIC_ARTS, blueS, blueR, 1.3653},
      {huemetry::DE_1994_GRAPHIC_ARTS, blueR, blueS, 1.3950},
      {huemetry::DE_1976, s, r, 5.7446},
      {huemetry::DE_1994_GRAPHIC_ARTS, s, r, 5.4217},
      {huemetry::DE_1994_GRAPHIC_ARTS, r, s, 5.4149},
      {huemetry::DE_1994_TEXTILES, s, r, 3.2831},
      {huemetry::DE_2000, s, r, 5.5521},
      {huemetry::DE_2000, r, s, 5.5521},
      {huemetry::DE_CMC_ACCEPTABILITY, s, r, 4.8846},
      {huemetry::DE_CMC_ACCEPTABILITY, r, s, 4.3431},
      {huemetry::DE_CMC_PERCEPTIBILITY, s, r, 6.3000},
      {huemetry::DE_2000, {50, -1, 2}, {50, 0, 0}, 2.3669},
      {huemetry::DE_2000, {50, 2.49, -0.001}, {50, -2.49, 0.0009}, 7.1792},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.expected, distance(c.mode, c.sample, c.reference), 5e-5)
        << "mode " << c.mode << " sample L " << c.sample.L << " reference L " << c.reference.L;
  }
}

// LittleCMS as an independent implementation, on random pairs. Its CMC takes the reference as
// its first argument, the other metrics are symmetric.
TEST_F(ColorLabDifference, AgreesWithLittleCMSWhereBothDefineTheSameFormula) {
  const std::vector<Lab> samples = randomColors(2000, 1);
  const std::vector<Lab> references = randomColors(2000, 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const cmsCIELab s = toCms(samples[i]), r = toCms(references[i]);
    const struct {
      ColorLabDifferenceMode mode;
      double peer;
    } checks[] = {
        {huemetry::DE_1976, cmsDeltaE(&s, &r)},
        {huemetry::DE_2000, cmsCIE2000DeltaE(&s, &r, 1.0, 1.0, 1.0)},
        {huemetry::DE_CMC_ACCEPTABILITY, cmsCMCdeltaE(&r, &s, 2.0, 1.0)},
        {huemetry::DE_CMC_PERCEPTIBILITY, cmsCMCdeltaE(&r, &s, 1.0, 1.0)},
    };
    for (const auto& check : checks) {
      EXPECT_NEAR(check.peer, distance(check.mode, samples[i], references[i]),
                  1e-9 * std::max(1.0, check.peer))
          << "mode " << check.mode << " pair " << i;
    }
  }
}

// With equal lightness and equal chroma the CIE 1994 textile formula (SC = 1 + 0.048·Cr,
// SH = 1 + 0.014·Cr) and LittleCMS's variant (the same constants on √(Cs·Cr), kL 1) coincide:
// the geometric mean is Cr and the lightness term, where kL differs, is 0. Only the hue term
// remains, so this checks it against an independent implementation.
TEST_F(ColorLabDifference, CIE94TextilesAgreesWithLittleCMSOnPairsOfEqualLightnessAndChroma) {
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> lightness(1.0, 100.0), chroma(0.0, 120.0), hue(0.0, 6.283);
  for (int i = 0; i < 1000; ++i) {
    const double L = lightness(random), C = chroma(random), hs = hue(random), hr = hue(random);
    const Lab sample{L, C * std::cos(hs), C * std::sin(hs)};
    const Lab reference{L, C * std::cos(hr), C * std::sin(hr)};
    const cmsCIELab s = toCms(sample), r = toCms(reference);
    const double peer = cmsCIE94DeltaE(&s, &r);
    EXPECT_NEAR(peer, distance(huemetry::DE_1994_TEXTILES, sample, reference),
                1e-9 * std::max(1.0, peer))
        << "pair " << i;
  }
}

// Two colors of the same hue have no hue difference, yet ΔE² − ΔL² − ΔC² rounds slightly below
// zero for many such pairs (the first one by −2.8e-14); its square root must not turn the whole
// difference into NaN. CIE 1994 is checked against the hand computation with ΔH = 0,
// √((ΔL/kL)² + (ΔC/SC)²); CMC against LittleCMS, which treats such a value as 0 too.
TEST_F(ColorLabDifference, SameHuePairsHaveNoHueDifferenceInCIE94AndCMC) {
  struct Case {
    Lab sample, reference;
    double graphicArts, textiles;
  };
  const Case cases[] = {
      {{60, 10, 10}, {60, 20, 20}, 6.2223618972, 5.9984160060},
      {{50, 3, 4}, {50, 6, 8}, 3.4482758621, 3.3783783784},
      {{40, -7, 3}, {45, -21, 9}, 9.0223213277, 7.6827652713},
      {{70, 1.5, -2.5}, {70, 4.5, -7.5}, 4.1841251880, 4.1068000433},
      {{30, -12, -5}, {30, -36, -15}, 9.4373865699, 9.0529247911},
      {{80, 0.3, 0.7}, {75, 0.9, 2.1}, 5.1872523244, 2.8520332890},
      {{55, 25, -40}, {55, 5, -8}, 26.4901034165, 25.9740617304},
      {{65, -6, 8}, {65, -3, 4}, 4.0816326531, 4.0322580645},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.graphicArts, distance(huemetry::DE_1994_GRAPHIC_ARTS, c.sample, c.reference),
                1e-9)
        << "sample L " << c.sample.L;
    EXPECT_NEAR(c.textiles, distance(huemetry::DE_1994_TEXTILES, c.sample, c.reference), 1e-9)
        << "sample L " << c.sample.L;
    const cmsCIELab s = toCms(c.sample), r = toCms(c.reference);
    EXPECT_NEAR(cmsCMCdeltaE(&r, &s, 2.0, 1.0),
                distance(huemetry::DE_CMC_ACCEPTABILITY, c.sample, c.reference), 1e-9)
        << "sample L " << c.sample.L;
    EXPECT_NEAR(cmsCMCdeltaE(&r, &s, 1.0, 1.0),
                distance(huemetry::DE_CMC_PERCEPTIBILITY, c.sample, c.reference), 1e-9)
        << "sample L " << c.sample.L;
  }
}

// CMC lightness weighting: below L* 16 of the reference SL is the constant 0.511; from 16 on
// the formula, 0.040975·16/(1 + 0.01765·16) = 0.511228945726762. A lightness difference of 1
// alone gives 1/(2·SL) in CMC 2:1.
TEST_F(ColorLabDifference, CMCUsesTheConstantLightnessWeightBelowLStar16Only) {
  EXPECT_NEAR(1.0 / (2.0 * 0.511),
              distance(huemetry::DE_CMC_ACCEPTABILITY, {16, 10, 10}, {15, 10, 10}), 1e-12);
  EXPECT_NEAR(1.0 / (2.0 * 0.511228945726762),
              distance(huemetry::DE_CMC_ACCEPTABILITY, {17, 10, 10}, {16, 10, 10}), 1e-12);
}

// References whose hue is exactly the double of 164° or of 345° (found by stepping b* one ulp at
// a time); a hue on a bound takes T = 0.36 + |0.4·cos(Hr + 35°)|. The values are hand
// computations with that T; with T = 0.56 + |0.2·cos(Hr + 168°)| they would be 2.8125186912
// and 3.0605946111.
TEST_F(ColorLabDifference, CMCReferenceHueOnABoundTakesTheOuterHueWeighting) {
  EXPECT_NEAR(2.8074746122,
              distance(huemetry::DE_CMC_ACCEPTABILITY, {52, -17, 8},
                       {50, -19.225233918766374, 5.512747116339989}),
              1e-9);
  EXPECT_NEAR(3.0687691420,
              distance(huemetry::DE_CMC_ACCEPTABILITY, {52, 17, -8},
                       {50, 19.318516525781366, -5.176380902050418}),
              1e-9);
}

// A neutral reference has chroma 0: CIE 1994 then weights by SC = SH = 1, and CMC by
// F = 0, SH = SC = 0.638. Sample chroma 5 (a 3-4-5 triangle) with no hue difference left.
TEST_F(ColorLabDifference, NeutralReferenceUsesTheUnweightedChromaTerms) {
  EXPECT_NEAR(5.0, distance(huemetry::DE_1994_GRAPHIC_ARTS, {50, 3, 4}, {50, 0, 0}), 1e-12);
  EXPECT_NEAR(5.0, distance(huemetry::DE_1994_TEXTILES, {50, 3, 4}, {50, 0, 0}), 1e-12);
  EXPECT_NEAR(5.0 / 0.638, distance(huemetry::DE_CMC_ACCEPTABILITY, {50, 3, 4}, {50, 0, 0}), 1e-12);
  EXPECT_NEAR(5.0 / 0.638, distance(huemetry::DE_CMC_PERCEPTIBILITY, {50, 3, 4}, {50, 0, 0}),
              1e-12);
}

TEST_F(ColorLabDifference, ComponentDifferencesAreSampleMinusReference) {
  const ColorLab sample = toColorLab({55, 10, 20}), reference = toColorLab({50, 12, 18});
  EXPECT_DOUBLE_EQ(5.0, sample.lightnessDifferenceFromReference(reference));
  EXPECT_DOUBLE_EQ(std::sqrt(500.0) - std::sqrt(468.0),
                   sample.chromaDifferenceFromReference(reference));
  EXPECT_DOUBLE_EQ(-2.0, sample.componentaDifferenceFromReference(reference));
  EXPECT_DOUBLE_EQ(2.0, sample.componentbDifferenceFromReference(reference));
}

// Hues in [0, 2π) subtracted as they stand: 350° against 10° is 340°, not −20°.
TEST_F(ColorLabDifference, HueDifferenceIsNotBroughtIntoAHalfTurn) {
  const double degree = 3.14159265358979323846 / 180.0;
  const ColorLab at350 = toColorLab({50, 20 * std::cos(350 * degree), 20 * std::sin(350 * degree)});
  const ColorLab at10 = toColorLab({50, 20 * std::cos(10 * degree), 20 * std::sin(10 * degree)});
  EXPECT_NEAR(340 * degree, at350.hueDifferenceFromReference(at10), 1e-12);
  EXPECT_NEAR(-340 * degree, at10.hueDifferenceFromReference(at350), 1e-12);
  // The negative a* axis: atan2 answers π, no wrap.
  EXPECT_NEAR(90 * degree,
              toColorLab({50, -5, 0}).hueDifferenceFromReference(toColorLab({50, 0, 5})), 1e-12);
}

TEST_F(ColorLabDifference, IlluminantObserverPairsAreNotCompared) {
  const ColorLab sample(55, 10, 20,
                        ColorIlluminantObserver(huemetry::ILLUMINANT_A, huemetry::OBSERVER_10_DEG));
  const ColorLab reference = toColorLab({50, 12, 18});
  ColorLab::setColorLabDifferenceMode(huemetry::DE_2000);
  EXPECT_NEAR(5.5521, sample.distanceFromReference(reference), 5e-5);
}

// The mode is read without a lock by the threads that compute differences while another one
// changes it; each answer must come from one whole formula.
TEST_F(ColorLabDifference, ModeChangedWhileOtherThreadsComputeGivesOneFormulaPerAnswer) {
  const Lab s{55, 10, 20}, r{50, 12, 18};
  std::vector<double> answers;
  for (ColorLabDifferenceMode mode : kAllModes) answers.push_back(distance(mode, s, r));

  std::atomic<bool> stop{false};
  std::atomic<int> strays{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&] {
      const ColorLab sample = toColorLab(s), reference = toColorLab(r);
      while (!stop.load()) {
        const double d = sample.distanceFromReference(reference);
        if (std::find(answers.begin(), answers.end(), d) == answers.end()) ++strays;
      }
    });
  }
  for (int i = 0; i < 20000; ++i) ColorLab::setColorLabDifferenceMode(kAllModes[i % 6]);
  stop = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(0, strays.load());
}
