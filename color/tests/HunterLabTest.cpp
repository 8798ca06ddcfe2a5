// Hunter Lab with the process-wide conversion parameters and their file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "huemetry/Colors.h"
#include "krx_testing/TemporaryFolder.h"

using namespace huemetry;

namespace {

const HunterLabConversionParameters kInitial = {{1, 1, 1}, {0, 0, 0}};

// Compares every scale and offset element by element, reading the process-wide static that the
// conversions use, so each failure names the component index.
void expectParameters(const HunterLabConversionParameters& expected) {
  const HunterLabConversionParameters& p = ColorXYZ::hunterLabConversionParameters_;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(expected.scale[i], p.scale[i]) << "scale " << i;
    EXPECT_EQ(expected.offset[i], p.offset[i]) << "offset " << i;
  }
}

class HunterLab : public ::testing::Test {
 protected:
  // The parameters are one static shared by the whole process, so each test starts from kInitial
  // and puts it back afterwards; without this, a test that loads or assigns values would change
  // the results of later tests.
  void SetUp() override { ColorXYZ::hunterLabConversionParameters_ = kInitial; }
  void TearDown() override { ColorXYZ::hunterLabConversionParameters_ = kInitial; }
  std::string write(const std::string& name, const std::string& bytes) {
    return folder_.write(name, bytes);
  }

  krx_testing::TemporaryFolder folder_;
};

}  // namespace

TEST_F(HunterLab, StartsWithUnitScalesAndZeroOffsets) { expectParameters(kInitial); }

// Hunter's 1958 formulas for illuminant C, which the fixed constants encode:
// L = 10·√Y, a = 17.5·(1.02·X − Y)/√Y, b = 7.0·(Y − 0.847·Z)/√Y.
TEST_F(HunterLab, MatchesHuntersPublishedFormulas) {
  // Each row is X, Y, Z; the first two rows are the sRGB red primary and the D65 white used
  // elsewhere in these tests. Y must be positive because it is divided through its square root.
  const double colors[][3] = {{41.24, 21.26, 1.93}, {95.05, 100, 108.9}, {20, 30, 40}, {5, 1, 9}};
  for (const auto& c : colors) {
    const ColorHunterLab hunter =
        ColorXYZ(c[0], c[1], c[2], ColorIlluminantObserver()).toHunterLab();
    const double root = std::sqrt(c[1]);
    EXPECT_NEAR(10 * root, hunter.L, 1e-12);
    // The published coefficients are rounded to three or four digits: 17.5·1.02 against
    // 100/0.5602/10, 7·0.847 against 59.27/10.
    EXPECT_NEAR(17.5 * (1.02 * c[0] - c[1]) / root, hunter.a, 1e-3 * (c[0] + c[1]) / root);
    EXPECT_NEAR(7.0 * (c[1] - 0.847 * c[2]) / root, hunter.b, 2.5e-3 * c[2] / root);
  }
}

// F11 with the 10-degree observer checks that the pair passes through unchanged even when the
// result is all zero.
TEST_F(HunterLab, ClipsNegativeCoordinatesAndAnswersBlackForZeroLightness) {
  const ColorIlluminantObserver f11(ILLUMINANT_F11, OBSERVER_10_DEG);
  const ColorHunterLab black = ColorXYZ(0, 0, 0, f11).toHunterLab();
  EXPECT_EQ(0, black.L);
  EXPECT_EQ(0, black.a);
  EXPECT_EQ(0, black.b);
  EXPECT_TRUE(black.illuminantObserver == f11);
  // X = −5 gives the same Hunter Lab values as X = 0, which shows that negative inputs are clipped
  // to zero before the formulas run.
  ColorHunterLab clipped = ColorXYZ(-5, 50, 10, f11).toHunterLab();
  const ColorHunterLab zeroX = ColorXYZ(0, 50, 10, f11).toHunterLab();
  EXPECT_EQ(zeroX.L, clipped.L);
  EXPECT_EQ(zeroX.a, clipped.a);
  EXPECT_EQ(zeroX.b, clipped.b);
  // What was clipped does not come back.
  EXPECT_NEAR(0, clipped.toXYZ().X, 1e-12);
}

TEST_F(HunterLab, ParametersApplyBothWays) {
  // Each axis gets its own scale and offset, and no pair is the identity, so a swapped axis or a
  // wrong order of scaling and offsetting would show in the round trip below.
  ColorXYZ::hunterLabConversionParameters_ = {{1.5, 0.5, 2.0}, {1.0, -2.0, 3.0}};
  const ColorXYZ xyz(30, 40, 50, ColorIlluminantObserver());
  ColorHunterLab hunter = xyz.toHunterLab();
  // Y seen by the formulas: 40·0.5 − 2 = 18.
  EXPECT_NEAR(10 * std::sqrt(18.0), hunter.L, 1e-12);
  // The inverse has to undo the formulas and then the offset and scale, in that order, to get back
  // 30, 40, 50 within 1e-9.
  const ColorXYZ back = hunter.toXYZ();
  EXPECT_NEAR(30, back.X, 1e-9);
  EXPECT_NEAR(40, back.Y, 1e-9);
  EXPECT_NEAR(50, back.Z, 1e-9);
}

TEST_F(HunterLab, LoadsAFileWithAnyLabelsAndLineEnds) {
  const char* files[] = {
      "Hunter parameters\nscale 1.5 0.5 2\noffset 1 -2 3\n",
      "Hunter parameters\r\nscale 1.5 0.5 2\r\noffset 1 -2 3\r\n",
      "\nS 1.5\n0.5 2 O\n1 -2 3",  // empty title, numbers spread over lines, no last line end
      "A title far longer than thirty-one characters, 1 2 3 4 5 6\nscale 1.5 0.5 2.0 "
      "an_offset_label_longer_than_the_sixty_four_characters_a_word_can_keep_for_sure 1 -2 3\n",
  };
  int i = 0;
  for (const char* bytes : files) {
    // Resetting before each load makes each file's result depend only on that file.
    ColorXYZ::hunterLabConversionParameters_ = kInitial;
    const std::string path = write("good" + std::to_string(i++) + ".txt", bytes);
    ColorXYZ::loadHunterLabConversionParameters(path.c_str());
    expectParameters({{1.5, 0.5, 2.0}, {1, -2, 3}});
  }
}

TEST_F(HunterLab, KeepsOnlySinglePrecision) {
  const std::string path = write("precision.txt", "t\ns 0.1 1 1\no 0.1 0 0\n");
  ColorXYZ::loadHunterLabConversionParameters(path.c_str());
  // A stored 0.1 equals 0.1f widened to double, not the double 0.1, so the loader keeps values at
  // single precision.
  EXPECT_EQ(static_cast<double>(0.1f), ColorXYZ::hunterLabConversionParameters_.scale[0]);
  EXPECT_EQ(static_cast<double>(0.1f), ColorXYZ::hunterLabConversionParameters_.offset[0]);
}

TEST_F(HunterLab, RefusesABadFileAndKeepsTheParameters) {
  // These values are neither kInitial nor anything a bad file holds, so expectParameters shows
  // that a refused load changed nothing.
  const HunterLabConversionParameters before = {{2, 3, 4}, {5, 6, 7}};
  const char* files[] = {
      "",                                         // no title line
      "title\nscale 1 1 1\noffset 0 0\n",         // truncated
      "title\nscale 1 1 1\n",                     // no offsets
      "title\nscale 1 x 1\noffset 0 0 0\n",       // not a number
      "title\nscale 1 1.5abc 1\noffset 0 0 0\n",  // trailing garbage
      "title\nscale 1 0 1\noffset 0 0 0\n",       // zero scale
      "title\nscale 1 -0.0 1\noffset 0 0 0\n",    // negative zero scale
      "title\nscale 1 1 1\noffset 0 nan 0\n",     // not finite
      "title\nscale 1 1e60 1\noffset 0 0 0\n",    // beyond single precision
      "title\nscale 1 1 1\noffset 0 0 0.0000000000000000000000000000000000000000000000000000000"
      "0000000000000001\n",  // a number longer than a word
  };
  int i = 0;
  for (const char* bytes : files) {
    ColorXYZ::hunterLabConversionParameters_ = before;
    // i is only incremented after the checks, so both the file name and the failure message carry
    // the same index.
    const std::string path = write("bad" + std::to_string(i) + ".txt", bytes);
    EXPECT_THROW(ColorXYZ::loadHunterLabConversionParameters(path.c_str()), std::invalid_argument)
        << "file " << i;
    expectParameters(before);
    ++i;
  }
}

// A missing file and a folder at the path alike cannot be opened.
TEST_F(HunterLab, MissingFilePrintsItsLineThenThrows) {
  const HunterLabConversionParameters before = {{2, 3, 4}, {5, 6, 7}};
  ColorXYZ::hunterLabConversionParameters_ = before;
  std::filesystem::create_directory(folder_.file("folder"));
  for (const std::string& path : {folder_.file("missing.txt"), folder_.file("folder")}) {
    // Stdout is captured around the call because the loader prints the path before it tries to
    // open the file, and that line must appear even though the call throws.
    testing::internal::CaptureStdout();
    try {
      ColorXYZ::loadHunterLabConversionParameters(path.c_str());
      ADD_FAILURE() << path << ": no throw";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ("Can't open HunterLab conversione parameters file", e.what()) << path;
    }
    // The path appears in double quotes, followed by one newline.
    EXPECT_EQ("Load HunterLab XYZ conversion parameters from file \"" + path + "\"\n",
              testing::internal::GetCapturedStdout());
    expectParameters(before);
  }
}
