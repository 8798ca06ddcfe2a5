/*
 * Tests ColorCorrection's loading of a text file of keywords and its per-coordinate
 * gain-and-offset correction, using files written into a TemporaryFolder. Most load cases start
 * from a correction that preloaded() filled with non-identity values. That lets each expectation
 * show which fields a load resets to the identity, which it overwrites, and which it leaves as
 * they were. A successful load is compared field by field against a hand-written Expected. A
 * failing load must throw std::invalid_argument with a given message and leave a given state.
 * loadFailure turns that exception into a string, so table-driven cases can compare messages
 * without their own try blocks.
 */
#include "huemetry/ColorCorrection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "krx_testing/TemporaryFolder.h"

using huemetry::ColorCorrection;
using huemetry::ColorGeneric;
using huemetry::ColorSpace;
using krx_testing::TemporaryFolder;

namespace {

// The three things the tests check on a ColorCorrection: gain and offset for each coordinate, and
// the color space tag.
struct Expected {
  double gain[3];
  double offset[3];
  ColorSpace colorSpace;
};

// The state of a default-constructed object, which every successful load starts from before it
// applies the file's keywords.
const Expected kIdentity = {{1, 1, 1}, {0, 0, 0}, huemetry::CIE_XYZ};

// Compares with exact equality. That works because each expected double is written as the same
// decimal text that the file holds, so both should round to the same double.
void expectCorrection(const Expected& expected, const ColorCorrection& actual,
                      const std::string& where) {
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(expected.gain[k], actual.gain[k]) << where << ", gain " << k;
    EXPECT_EQ(expected.offset[k], actual.offset[k]) << where << ", offset " << k;
  }
  EXPECT_EQ(expected.colorSpace, actual.colorSpace) << where;
}

// The message of the std::invalid_argument that loading `path` throws, or "" when none.
std::string loadFailure(ColorCorrection& correction, const std::string& path) {
  // Only std::invalid_argument is caught; any other exception leaves the test and fails it.
  try {
    correction.loadFromFile(path.c_str());
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  // An empty string stands for "no failure", so success cases compare against "".
  return "";
}

// A correction that differs from the identity in every field, to see what a load leaves.
ColorCorrection preloaded(const TemporaryFolder& folder) {
  ColorCorrection correction;
  // Each call rewrites pre.txt, so repeated calls in a loop always start from the same values.
  correction.loadFromFile(folder
                              .write("pre.txt",
                                     "COLOR_SPACE 5\nCOORDINATE1_CORRECTION 3 4\n"
                                     "COORDINATE2_CORRECTION 5 6\nCOORDINATE3_CORRECTION 7 8\n")
                              .c_str());
  return correction;
}
// What preloaded() yields: space 5 is tagged as CIE_LCH. A load that fails partway through a
// correction must leave exactly this.
const Expected kPreloadedValues = {{3, 5, 7}, {4, 6, 8}, huemetry::CIE_LCH};

}  // namespace

TEST(ColorCorrection, DefaultIsIdentityUnderXYZ) {
  ColorCorrection correction;
  expectCorrection(kIdentity, correction, "default");
  // With gain 1 and offset 0 on every coordinate, any input, including negative and fractional
  // values, comes back unchanged.
  const ColorGeneric out = correction.correctCoordinates(ColorGeneric(12.5, -3, 0.25));
  EXPECT_EQ(12.5, out.component1);
  EXPECT_EQ(-3, out.component2);
  EXPECT_EQ(0.25, out.component3);
}

// Expected values written by hand from each file's text.
TEST(ColorCorrection, LoadsFiles) {
  // The tail of this single 5000-plus character comment line holds a keyword. The expected gain of
  // 1 for coordinate 1 shows that the whole line is skipped however long it is.
  const std::string longComment = "#" + std::string(5000, 'x') + " COORDINATE1_CORRECTION 9 9\n";
  struct Case {
    const char* what;
    std::string text;
    Expected expected;
  };
  // In the "any order" case, words may be split by tabs, spaces and blank lines, even between a
  // keyword and its values. The second COORDINATE3_CORRECTION (-1, 0.5) and the final COLOR_SPACE
  // 7 win, so the result is gain -1, offset 0.5 and YXY.
  const std::vector<Case> cases = {
      {"one keyword", "COORDINATE2_CORRECTION 2 -10", {{1, 2, 1}, {0, -10, 0}, huemetry::CIE_XYZ}},
      {"highest space", "COLOR_SPACE 8\n", {{1, 1, 1}, {0, 0, 0}, huemetry::YUV}},
      {"comments only", "# a correction\n#another\n", kIdentity},
      {"typical file, CR LF line ends",
       "# made for L*a*b*\r\nCOLOR_SPACE 2\r\nCOORDINATE1_CORRECTION 1.01 -0.5\r\n"
       "COORDINATE2_CORRECTION 0.98 +0.25\r\nCOORDINATE3_CORRECTION 1.5e0 -2E-1\r\n",
       {{1.01, 0.98, 1.5}, {-0.5, 0.25, -0.2}, huemetry::CIE_LAB}},
      {"long comment line",
       longComment + "COORDINATE3_CORRECTION 2 3",
       {{1, 1, 2}, {0, 0, 3}, huemetry::CIE_XYZ}},
      {"any order, last wins, tabs and spaces",
       "COORDINATE3_CORRECTION 2 2 COLOR_SPACE 4\tCOORDINATE3_CORRECTION\t-1\n\n 0.5\nCOLOR_SPACE "
       "7",
       {{1, 1, -1}, {0, 0, 0.5}, huemetry::YXY}},
      {"comment after a keyword's values",
       "COLOR_SPACE 3 #COORDINATE1_CORRECTION 9 9\nCOORDINATE1_CORRECTION 2 0 # done",
       {{2, 1, 1}, {0, 0, 0}, huemetry::HUNTER_LAB}},
  };
  TemporaryFolder folder;
  for (const Case& c : cases) {
    // Starting each case from preloaded values turns every identity field in an expectation into
    // proof that the load reset it.
    ColorCorrection correction = preloaded(folder);
    // Every case rewrites the same c.txt; write returns its path.
    const std::string failure = loadFailure(correction, folder.write("c.txt", c.text));
    EXPECT_EQ("", failure) << c.what;
    expectCorrection(c.expected, correction, c.what);
  }
}

TEST(ColorCorrection, CorrectsEachCoordinateWithItsGainAndOffset) {
  TemporaryFolder folder;
  ColorCorrection correction;
  // Gain 2 and offset -10 on coordinate 2: 1 * 2 - 10 = -8. The other coordinates keep gain 1 and
  // offset 0.
  correction.loadFromFile(folder.write("c.txt", "COORDINATE2_CORRECTION 2 -10").c_str());
  const ColorGeneric out = correction.correctCoordinates(ColorGeneric(1, 1, 1));
  EXPECT_EQ(1, out.component1);
  EXPECT_EQ(-8, out.component2);
  EXPECT_EQ(1, out.component3);

  // 10 * 0.5 + 1 = 6; -4 * 2 - 3 = -11; 0.25 * -4 + 0.5 = -0.5. The space plays no part.
  correction.loadFromFile(folder
                              .write("d.txt",
                                     "COLOR_SPACE 6 COORDINATE1_CORRECTION 0.5 1 "
                                     "COORDINATE2_CORRECTION 2 -3 COORDINATE3_CORRECTION -4 0.5")
                              .c_str());
  const ColorGeneric out2 = correction.correctCoordinates(ColorGeneric(10, -4, 0.25));
  EXPECT_EQ(6, out2.component1);
  EXPECT_EQ(-11, out2.component2);
  EXPECT_EQ(-0.5, out2.component3);
}

TEST(ColorCorrection, SecondLoadReplacesEverythingTheFirstSet) {
  TemporaryFolder folder;
  ColorCorrection correction = preloaded(folder);
  // The file names only coordinate 1. Coordinates 2 and 3 and the space fall back to the identity
  // rather than keeping the preloaded 5/6, 7/8 and CIE_LCH.
  correction.loadFromFile(folder.write("c.txt", "COORDINATE1_CORRECTION 2 1\n").c_str());
  expectCorrection({{2, 1, 1}, {1, 0, 0}, huemetry::CIE_XYZ}, correction, "second load");
}

// What each failing file leaves: the identity overwritten by what came before the failing
// word, or, for a correction cut short, the object as it was before the load.
TEST(ColorCorrection, RefusesBadFiles) {
  // The two messages shared by many cases: one for a bad COLOR_SPACE value and one for any word
  // that is not a known keyword.
  const std::string badSpace = "Not a valid color space";
  const std::string badCode = "Not a valid color correction file code";
  struct Case {
    const char* what;
    std::string text;
    std::string message;
    Expected after;
  };
  // Two patterns show in the expected states. A bad space or an unknown word keeps whatever the
  // file set before it, on top of the identity; for example, "space 2.5" has already stored
  // CIE_LAB before ".5" fails. A bad number after a correction keyword restores the preloaded
  // values, even a space set earlier in the same file. The value 4294967298 is 2^32 + 2: if it
  // wrapped, it would become the valid space 2, yet it is refused.
  const std::vector<Case> cases = {
      {"space 9", "COLOR_SPACE 9", badSpace, kIdentity},
      {"space 0", "COLOR_SPACE 0", badSpace, kIdentity},
      {"space -1", "COLOR_SPACE -1", badSpace, kIdentity},
      {"space missing",
       "COORDINATE1_CORRECTION 2 1 COLOR_SPACE",
       badSpace,
       {{2, 1, 1}, {1, 0, 0}, huemetry::CIE_XYZ}},
      {"space not a number", "COLOR_SPACE Lab", badSpace, kIdentity},
      {"space beyond int", "COLOR_SPACE 4294967298", badSpace, kIdentity},
      {"space 2.5 stores 2, then .5 is no code",
       "COLOR_SPACE 2.5",
       badCode,
       {{1, 1, 1}, {0, 0, 0}, huemetry::CIE_LAB}},
      {"lower-case keyword", "coordinate1_correction 2 1", badCode, kIdentity},
      {"empty file", "", badCode, kIdentity},
      {"only blanks", " \r\n\t\r\n", badCode, kIdentity},
      {"unknown word after a correction",
       "COORDINATE1_CORRECTION 2 1\nGAIN 3",
       badCode,
       {{2, 1, 1}, {1, 0, 0}, huemetry::CIE_XYZ}},
      {"# inside a word starts no comment",
       "COORDINATE1_CORRECTION 2 1 a#b",
       badCode,
       {{2, 1, 1}, {1, 0, 0}, huemetry::CIE_XYZ}},
      {"gain no number", "COLOR_SPACE 2 COORDINATE1_CORRECTION x 1",
       "Not a valid number after COORDINATE1_CORRECTION in color correction file",
       kPreloadedValues},
      {"offset no number", "COORDINATE2_CORRECTION 1 x COORDINATE3_CORRECTION 2 2",
       "Not a valid number after COORDINATE2_CORRECTION in color correction file",
       kPreloadedValues},
      {"file ends after the gain", "COORDINATE1_CORRECTION 1.5",
       "Not a valid number after COORDINATE1_CORRECTION in color correction file",
       kPreloadedValues},
      {"offset beyond double", "COORDINATE3_CORRECTION 1 1e999",
       "Not a valid number after COORDINATE3_CORRECTION in color correction file",
       kPreloadedValues},
  };
  TemporaryFolder folder;
  for (const Case& c : cases) {
    ColorCorrection correction = preloaded(folder);
    // The message is compared first, then the state the failure left.
    EXPECT_EQ(c.message, loadFailure(correction, folder.write("c.txt", c.text))) << c.what;
    expectCorrection(c.after, correction, c.what);
  }
}

TEST(ColorCorrection, MissingFileLeavesIdentity) {
  TemporaryFolder folder;
  ColorCorrection correction = preloaded(folder);
  // A file that cannot be opened still resets the object to the identity, unlike a bad number,
  // which restores the preloaded values.
  EXPECT_EQ("Can't open color correction file", loadFailure(correction, folder.file("absent.txt")));
  expectCorrection(kIdentity, correction, "missing file");

  // A folder opens on Linux but gives no text.
  correction = preloaded(folder);
  // A directory path is expected to fail with the same message as an absent file.
  std::filesystem::create_directory(folder.file("folder"));
  EXPECT_EQ("Can't open color correction file", loadFailure(correction, folder.file("folder")));
  expectCorrection(kIdentity, correction, "folder");

  correction = preloaded(folder);
  // ADD_FAILURE rather than FAIL, so the state check below still runs if the null path
  // unexpectedly loads.
  try {
    correction.loadFromFile(nullptr);
    ADD_FAILURE() << "a null path loaded";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ("Can't open color correction file", e.what());
  }
  expectCorrection(kIdentity, correction, "null path");
}
