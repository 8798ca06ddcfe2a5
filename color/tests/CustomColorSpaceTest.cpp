/*
 * Tests CustomColorSpace, which reads a text file of keywords (source space, name, coordinate
 * names and limits, up to three conversion formulas) and maps colors of its source space through
 * those formulas. The helpers write settings into a TemporaryFolder, load them, and return the
 * std::invalid_argument message or the table of limits and names. The tests cover the file
 * grammar, the derived difference entries, how formulas are evaluated and the resource bounds
 * placed on them, and the state a failed load leaves behind. They also cover copies, moves and
 * threads converting through one const space at once. fromSourceColor and fromXYZ run the
 * formulas; toSourceColor and toXYZ refuse for a cleared space and a loaded one alike.
 */
#include "huemetry/CustomColorSpace.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <pthread.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "huemetry/Colors.h"
#include "krx_testing/TemporaryFolder.h"

using huemetry::ColorGeneric;
using huemetry::ColorIlluminantObserver;
using huemetry::ColorXYZ;
using huemetry::CustomColorSpace;
using huemetry::ThresholdCoordinate;
using huemetry::ThresholdLimit;
using krx_testing::TemporaryFolder;

namespace {

// TEST_DATA_DIR is defined by the build.
const std::string kExampleFile = std::string(TEST_DATA_DIR) + "/LightnessChroma.txt";

// The sRGB and YUV sources accept only the D65/2 white; a_10 shows that they refuse another.
const ColorIlluminantObserver d65_2(huemetry::ILLUMINANT_D65, huemetry::OBSERVER_2_DEG);
const ColorIlluminantObserver a_10(huemetry::ILLUMINANT_A, huemetry::OBSERVER_10_DEG);

std::string readWhole(const std::string& path) {
  // Binary mode keeps every byte, so CR characters survive reading and the CR LF copy can be
  // compared with the original.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Adds a CR before every LF. A text that already had CR LF would become CR CR LF, so the input
// must use LF alone, and the example test checks for that first.
std::string withCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The message of the std::invalid_argument that loading `path` throws, or "" when none.
std::string loadFailure(CustomColorSpace& space, const std::string& path) {
  try {
    space.loadSettings(path.c_str());
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "";
}

// Lets every exception through, so a file that should load fails the calling test.
CustomColorSpace loaded(const std::string& path) {
  CustomColorSpace space;
  space.loadSettings(path.c_str());
  return space;
}

struct Entry {
  double min, max;
  const char* name;
};

// Index k is the coordinate value: 0 to 2 are the coordinates, 3 to 5 their differences, 6 the
// total difference and 7 the last entry.
void expectEntries(const Entry (&expected)[8], const CustomColorSpace& space,
                   const std::string& where) {
  for (int k = 0; k < 8; ++k) {
    const auto coordinate = static_cast<ThresholdCoordinate>(k);
    EXPECT_EQ(expected[k].min, space.getThresholdLimit(coordinate).min) << where << ", " << k;
    EXPECT_EQ(expected[k].max, space.getThresholdLimit(coordinate).max) << where << ", " << k;
    EXPECT_STREQ(expected[k].name, space.getThresholdCoordinateName(coordinate))
        << where << ", " << k;
  }
}

// The cleared state: source 0, no name, no formulas, and every entry {0, 0, ""}.
void expectCleared(const CustomColorSpace& space, const std::string& where) {
  EXPECT_EQ(0, space.sourceColorSpace()) << where;
  EXPECT_EQ("", space.name()) << where;
  EXPECT_EQ(0u, space.totCoordinates()) << where;
  // clang-format off
  expectEntries({{0, 0, ""}, {0, 0, ""}, {0, 0, ""}, {0, 0, ""}, {0, 0, ""}, {0, 0, ""},
                 {0, 0, ""}, {0, 0, ""}},
                space, where);
  // clang-format on
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Runs `work` on a new thread with a stack of `bytes` and waits for it.
void onThreadWithStack(std::size_t bytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  ASSERT_EQ(0, pthread_attr_init(&attributes));
  ASSERT_EQ(0, pthread_attr_setstacksize(&attributes, bytes));
  pthread_t thread;
  ASSERT_EQ(0, pthread_create(
                   &thread, &attributes,
                   [](void* argument) -> void* {
                     (*static_cast<const std::function<void()>*>(argument))();
                     return nullptr;
                   },
                   const_cast<std::function<void()>*>(&work)));
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
}

// EXPECT_DOUBLE_EQ allows a few units in the last place, so the same computation done by two
// routes must agree almost bit for bit.
void expectSame(const ColorGeneric& expected, const ColorGeneric& actual,
                const std::string& where) {
  EXPECT_DOUBLE_EQ(expected.component1, actual.component1) << where;
  EXPECT_DOUBLE_EQ(expected.component2, actual.component2) << where;
  EXPECT_DOUBLE_EQ(expected.component3, actual.component3) << where;
}

}  // namespace

TEST(CustomColorSpace, ClearedUntilLoaded) {
  CustomColorSpace space;
  expectCleared(space, "constructed");
  // A cleared space answers zeros here instead of throwing.
  const ColorGeneric out = space.fromSourceColor(ColorGeneric(1, 2, 3));
  EXPECT_EQ(0, out.component1);
  EXPECT_EQ(0, out.component2);
  EXPECT_EQ(0, out.component3);
  try {
    // fromXYZ must first convert into the source space, and source 0 is no valid source, so it
    // throws.
    space.fromXYZ(ColorXYZ(20, 30, 40, d65_2));
    ADD_FAILURE() << "a cleared space converted";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ("Not a valid source color space", e.what());
  }
}

// The lightness and chroma example: limits and names of its lines, the differences and total
// difference derived from them. Values worked out by hand from the file.
TEST(CustomColorSpace, LoadsExampleFileWithLfAndCrLfLineEnds) {
  TemporaryFolder folder;
  const std::string lf = readWhole(kExampleFile);
  // Guards the LF-only premise of withCrLf.
  ASSERT_NE(std::string::npos, lf.find("COORDINATES_NAME L C\n"));
  // The original file and its CR LF copy must load to the same result.
  for (const std::string& path : {kExampleFile, folder.write("crlf.txt", withCrLf(lf))}) {
    const CustomColorSpace space = loaded(path);
    EXPECT_EQ(huemetry::CIE_LAB, space.sourceColorSpace()) << path;
    EXPECT_EQ("Lightness and chroma", space.name()) << path;
    // From the file's maxima 100 and 150: dL is ±2 * 100 = ±200, dC is ±2 * 150 = ±300, and the
    // total runs up to 300, the largest difference. The third difference is written -0.0, but
    // EXPECT_EQ treats -0.0 and 0 as equal, so its sign is not checked. An unnamed coordinate
    // still gives the difference name "d".
    EXPECT_EQ(2u, space.totCoordinates()) << path;
    // clang-format off
    expectEntries({{0, 100, "L"}, {0, 150, "C"}, {0, 0, ""}, {-200, 200, "dL"}, {-300, 300, "dC"},
                   {-0.0, 0, "d"}, {0, 300, "dE"}, {0, 0, ""}},
                  space, path);
    // clang-format on
    // The formulas themselves, at hand-computed points: sqrt(3^2 + 4^2) = 5.
    const ColorGeneric out = space.fromSourceColor(ColorGeneric(42, 3, -4));
    // The first formula passes L* through unchanged. The third component is 0 because the file has
    // only two formulas.
    EXPECT_EQ(42, out.component1) << path;
    EXPECT_EQ(5, out.component2) << path;
    EXPECT_EQ(0, out.component3) << path;
  }
}

// L* and C*ab of the same colors from LittleCMS (independent) and from the library's own
// L*a*b*, under the library's D65/2 white.
TEST(CustomColorSpace, ExampleGivesLightnessAndChromaOfLab) {
  const CustomColorSpace space = loaded(kExampleFile);
  // LittleCMS works with Y = 1, so its white and the inputs below are the library's values divided
  // by 100.
  const cmsCIEXYZ white = {0.95042855, 1.0, 1.08890037};
  // The third color is the white itself (L* 100, C* 0). The last one is dark enough to fall on the
  // linear part of L*.
  const ColorXYZ colors[] = {ColorXYZ(41.24, 21.26, 1.93, d65_2), ColorXYZ(20, 30, 40, d65_2),
                             ColorXYZ(95.042855, 100, 108.890037, d65_2),
                             ColorXYZ(0.5, 0.4, 0.3, d65_2)};
  for (const ColorXYZ& xyz : colors) {
    const ColorGeneric out = space.fromXYZ(xyz);
    const huemetry::ColorLab lab = xyz.toLab();
    EXPECT_DOUBLE_EQ(lab.L, out.component1);
    EXPECT_DOUBLE_EQ(std::sqrt(lab.a * lab.a + lab.b * lab.b), out.component2);
    EXPECT_EQ(0, out.component3);

    const cmsCIEXYZ scaled = {xyz.X / 100, xyz.Y / 100, xyz.Z / 100};
    cmsCIELab peerLab;
    cmsXYZ2Lab(&white, &peerLab, &scaled);
    cmsCIELCh peerLCh;
    cmsLab2LCh(&peerLCh, &peerLab);
    // The looser 1e-3 allows two independent implementations to round differently.
    EXPECT_NEAR(peerLCh.L, out.component1, 1e-3) << xyz.X;
    EXPECT_NEAR(peerLCh.C, out.component2, 1e-3) << xyz.X;
  }
}

// A space whose formulas are a, b, c answers its source space's own coordinates: each source
// agrees with the library's built-in conversion into that space.
TEST(CustomColorSpace, EachSourceSpaceAgreesWithBuiltInConversion) {
  // Source numbers 1 to 8 follow the ColorSpace values from CIE XYZ to YUV. needsD65 marks the two
  // sources reached through sRGB.
  struct Case {
    int source;
    std::function<ColorGeneric(const ColorXYZ&)> builtIn;
    bool needsD65;
  };
  const std::vector<Case> cases = {
      {1, [](const ColorXYZ& x) { return x.toGeneric(); }, false},
      {2, [](const ColorXYZ& x) { return x.toLab().toGeneric(); }, false},
      {3, [](const ColorXYZ& x) { return x.toHunterLab().toGeneric(); }, false},
      {4, [](const ColorXYZ& x) { return x.toLuv().toGeneric(); }, false},
      {5, [](const ColorXYZ& x) { return x.toLCh().toGeneric(); }, false},
      {6, [](const ColorXYZ& x) { return x.toRGB(huemetry::RGB_SPACE_SRGB).toGeneric(); }, true},
      {7, [](const ColorXYZ& x) { return x.toYxy().toGeneric(); }, false},
      {8, [](const ColorXYZ& x) { return x.toYUV(huemetry::RGB_SPACE_SRGB).toGeneric(); }, true},
  };
  TemporaryFolder folder;
  for (const Case& c : cases) {
    const std::string where = "source " + std::to_string(c.source);
    // Formulas a, b and c make the space the identity on its source coordinates.
    const CustomColorSpace space = loaded(folder.write(
        "s.txt",
        "SOURCE_COLOR_SPACE " + std::to_string(c.source) +
            "\nCOORDINATE_CONVERSION a\nCOORDINATE_CONVERSION b\nCOORDINATE_CONVERSION c\n"));
    EXPECT_EQ(c.source, space.sourceColorSpace()) << where;
    for (const ColorXYZ& xyz : {ColorXYZ(20, 30, 40, d65_2), ColorXYZ(41.24, 21.26, 1.93, d65_2)}) {
      expectSame(c.builtIn(xyz), space.fromXYZ(xyz), where);
    }
    const ColorXYZ underA(60, 50, 20, a_10);
    // Under illuminant A the RGB-based sources throw a C string; every other source converts as it
    // does under D65.
    if (c.needsD65) {
      try {
        space.fromXYZ(underA);
        ADD_FAILURE() << where << ": converted an XYZ under A through sRGB";
      } catch (const char* message) {
        EXPECT_STREQ("Not the default RGB space illuminant", message) << where;
      }
    } else {
      expectSame(c.builtIn(underA), space.fromXYZ(underA), where);
    }
  }
}

// Each case loads over the example space, so the expected values also show that a load starts from
// cleared. A case with no COLOR_SPACE_NAME ends with an empty name, not the example's name.
TEST(CustomColorSpace, ReadsLinesAndPieces) {
  struct Case {
    const char* what;
    std::string text;
    std::string name;
    unsigned formulas;
    Entry entries[8];
  };
  // A comment line of 1000 '#' characters followed by a keyword. The whole line must be skipped,
  // so its COORDINATES_NAME changes nothing.
  const std::string longComment = "#" + std::string(999, '#') + " COORDINATES_NAME X Y Z\n";
  // Traced from the cases: a tab is not a separator, so "X\tx" stays one name and "-2\t7" reads as
  // -2. "1.5e1abc" reads as 15. Each difference is ±2 times the larger of min and max: 5 and 3
  // give ±10, and -50 and -100 give -(-100)..-100. A second COORDINATES_NAME or COORDINATES_MAX
  // replaces only as many pieces as it has. Entries 3 to 6 are derived whatever the file lists,
  // and entry 7 takes the file's eighth piece.
  const std::vector<Case> cases = {
      // clang-format off
      {"name on the next line after a bare keyword",
       "COLOR_SPACE_NAME\nMy space\nSOURCE_COLOR_SPACE 1\n", "My space", 0,
       {{0, 0, ""}, {0, 0, ""}, {0, 0, ""}, {0, 0, "d"}, {0, 0, "d"}, {0, 0, "d"}, {0, 0, "dE"},
        {0, 0, ""}}},
      {"the same with CR LF", "COLOR_SPACE_NAME\r\nMy space\r\nSOURCE_COLOR_SPACE 1\r\n",
       "My space", 0,
       {{0, 0, ""}, {0, 0, ""}, {0, 0, ""}, {0, 0, "d"}, {0, 0, "d"}, {0, 0, "d"}, {0, 0, "dE"},
        {0, 0, ""}}},
      {"one separator only: further blanks are the name's",
       "COLOR_SPACE_NAME   two  blanks\tand a tab \r\nSOURCE_COLOR_SPACE 1",
       "  two  blanks\tand a tab ", 0,
       {{0, 0, ""}, {0, 0, ""}, {0, 0, ""}, {0, 0, "d"}, {0, 0, "d"}, {0, 0, "d"}, {0, 0, "dE"},
        {0, 0, ""}}},
      {"double spaces give no empty piece; a tab joins two values",
       "SOURCE_COLOR_SPACE 1\r\nCOORDINATES_MIN  1  -2\t7   3  \r\nCOORDINATES_MAX 10 20 30\r\n"
       "COORDINATES_NAME  X\tx   Y \r\n",
       "", 0,
       {{1, 10, "X\tx"}, {-2, 20, "Y"}, {3, 30, ""}, {-20, 20, "dX\tx"}, {-40, 40, "dY"},
        {-60, 60, "d"}, {0, 60, "dE"}, {0, 0, ""}}},
      {"long comment, then keywords; the last formula line ends the file",
       longComment + "SOURCE_COLOR_SPACE 3\nCOORDINATE_CONVERSION a\nCOORDINATE_CONVERSION b\n",
       "", 2,
       {{0, 0, ""}, {0, 0, ""}, {0, 0, ""}, {0, 0, "d"}, {0, 0, "d"}, {0, 0, "d"}, {0, 0, "dE"},
        {0, 0, ""}}},
      {"larger bound: a max not above the min gives way to the min; numbers end where they stop",
       "SOURCE_COLOR_SPACE 1 COORDINATES_MIN 5 -50 1.5e1abc\nCOORDINATES_MAX 3 -100 -15\n", "", 0,
       {{5, 3, ""}, {-50, -100, ""}, {15, -15, ""}, {-10, 10, "d"}, {100, -100, "d"},
        {-30, 30, "d"}, {0, 100, "dE"}, {0, 0, ""}}},
      {"later lists overwrite their first pieces; entries 3 to 6 are derived, 7 is the file's",
       "SOURCE_COLOR_SPACE 1\nCOORDINATES_NAME a b c d e f g h\nCOORDINATES_NAME L\n"
       "COORDINATES_MAX 1 2 3 4 5 6 7 8\nCOORDINATES_MIN 0 0 0 0 0 0 0 -8\nCOORDINATES_MAX 9\n",
       "", 0,
       {{0, 9, "L"}, {0, 2, "b"}, {0, 3, "c"}, {-18, 18, "dL"}, {-4, 4, "db"}, {-6, 6, "dc"},
        {0, 18, "dE"}, {-8, 8, "h"}}},
      {"later source wins", "SOURCE_COLOR_SPACE 1\nSOURCE_COLOR_SPACE 8\nCOLOR_SPACE_NAME a\n"
       "COLOR_SPACE_NAME b\n", "b", 0,
       {{0, 0, ""}, {0, 0, ""}, {0, 0, ""}, {0, 0, "d"}, {0, 0, "d"}, {0, 0, "d"}, {0, 0, "dE"},
        {0, 0, ""}}},
      // clang-format on
  };
  TemporaryFolder folder;
  for (const Case& c : cases) {
    CustomColorSpace space = loaded(kExampleFile);
    // An empty message means the load threw no std::invalid_argument.
    EXPECT_EQ("", loadFailure(space, folder.write("c.txt", c.text))) << c.what;
    EXPECT_EQ(c.name, space.name()) << c.what;
    EXPECT_EQ(c.formulas, space.totCoordinates()) << c.what;
    expectEntries(c.entries, space, c.what);
  }
}

TEST(CustomColorSpace, ComputesLoadedFormulasAndZeroForTheOthers) {
  // Values by hand: at (3, 4, 5), a*2 + b = 10, b^2 - c = 11, if(a < b, c, 0) = 5.
  TemporaryFolder folder;
  struct Case {
    std::string text;
    ColorGeneric expected;
  };
  const std::vector<Case> cases = {
      {"SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION a*2 + b\n", ColorGeneric(10, 0, 0)},
      {"SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION a*2 + b\r\nCOORDINATE_CONVERSION b^2 - c\r\n",
       ColorGeneric(10, 11, 0)},
      {"SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION a*2 + b\nCOORDINATE_CONVERSION b^2 - c\n"
       "COORDINATE_CONVERSION if(a < b, c, 0)",
       ColorGeneric(10, 11, 5)},
  };
  // One space is reused, so each load replaces the formulas of the previous one.
  CustomColorSpace space;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    space.loadSettings(folder.write("f.txt", cases[i].text).c_str());
    // totCoordinates counts the formulas read; a formula slot with none gives 0.
    EXPECT_EQ(i + 1, space.totCoordinates());
    const ColorGeneric out = space.fromSourceColor(ColorGeneric(3, 4, 5));
    EXPECT_EQ(cases[i].expected.component1, out.component1) << i;
    EXPECT_EQ(cases[i].expected.component2, out.component2) << i;
    EXPECT_EQ(cases[i].expected.component3, out.component3) << i;
  }
  // A reload with fewer formulas leaves no trace of the earlier ones.
  space.loadSettings(
      folder.write("g.txt", "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION c\n").c_str());
  const ColorGeneric out = space.fromSourceColor(ColorGeneric(3, 4, 5));
  // Formula 1 is now plain c, so 5 at (3, 4, 5). Slot 2 is back to 0 although the previous file
  // filled it.
  EXPECT_EQ(5, out.component1);
  EXPECT_EQ(0, out.component2);
}

TEST(CustomColorSpace, EachFormulaSeesTheSourceCoordinatesWhateverAnEarlierOneAssigned) {
  // Every formula is evaluated over its own a, b, c. By hand at (3, 4, 5): a := a*10 gives 30,
  // then a + b is 7 and c is 5, on every conversion.
  TemporaryFolder folder;
  const CustomColorSpace space =
      loaded(folder.write("s.txt",
                          "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION a := a*10\n"
                          "COORDINATE_CONVERSION a + b\nCOORDINATE_CONVERSION c\n"));
  // Three rounds show that nothing carries over from one conversion to the next.
  for (int round = 0; round < 3; ++round) {
    const ColorGeneric out = space.fromSourceColor(ColorGeneric(3, 4, 5));
    EXPECT_EQ(30, out.component1) << round;
    EXPECT_EQ(7, out.component2) << round;
    EXPECT_EQ(5, out.component3) << round;
  }
  // Nor does a formula carry its own variables from one conversion to the next: a variable
  // defined without a value starts at zero each time, so x += a gives a on every conversion.
  const CustomColorSpace locals =
      loaded(folder.write("v.txt",
                          "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION var x{}; x += a; x\n"
                          "COORDINATE_CONVERSION var s := b; s * 2\n"));
  for (int round = 0; round < 3; ++round) {
    const ColorGeneric out = locals.fromSourceColor(ColorGeneric(3, 4, 5));
    EXPECT_EQ(3, out.component1) << round;
    EXPECT_EQ(8, out.component2) << round;
  }
}

// Division by zero is not refused when the file loads. At run time it gives an infinity or a NaN,
// and isfinite rejects both.
TEST(CustomColorSpace, DivisionByZeroLoadsAndGivesNoFiniteValue) {
  TemporaryFolder folder;
  const CustomColorSpace space = loaded(folder.write(
      "z.txt", "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION a/0\nCOORDINATE_CONVERSION a/(b-b)\n"));
  const ColorGeneric out = space.fromSourceColor(ColorGeneric(1, 2, 3));
  EXPECT_FALSE(std::isfinite(out.component1));
  EXPECT_FALSE(std::isfinite(out.component2));
}

// Every refusal names the first problem it meets. An unknown piece appears in the message as
// written, so "2.5" is read as the number 2 followed by the keyword ".5". Formula numbers in
// messages count from 1. Loop bounds are checked while the formula is tested at load time, so a
// formula that never stops is refused before any conversion runs it. The count checks fire in
// files that have no SOURCE_COLOR_SPACE line at all.
TEST(CustomColorSpace, RefusesBadFiles) {
  const std::string badSource = "Not a valid source color space";
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"source 9", "SOURCE_COLOR_SPACE 9\n", badSource},
      {"source 0", "SOURCE_COLOR_SPACE 0\n", badSource},
      {"source not a number", "SOURCE_COLOR_SPACE Lab\n", badSource},
      {"source missing", "SOURCE_COLOR_SPACE", badSource},
      {"misspelt keyword", "SOURCE_COLOR_SPACE 2\nCOLOUR_SPACE_NAME x\n",
       "Not valid code found in custom color space file (COLOUR_SPACE_NAME)"},
      {"lower-case keyword", "source_color_space 2\n",
       "Not valid code found in custom color space file (source_color_space)"},
      {"source 2.5: .5 is no keyword", "SOURCE_COLOR_SPACE 2.5\n",
       "Not valid code found in custom color space file (.5)"},
      {"fourth formula",
       "COORDINATE_CONVERSION a\nCOORDINATE_CONVERSION b\n"
       "COORDINATE_CONVERSION c\nCOORDINATE_CONVERSION a\n",
       "Too many conversion formulas in custom color space file"},
      {"nine names", "COORDINATES_NAME 1 2 3 4 5 6 7 8 9\n",
       "Too many values in custom color space file (COORDINATES_NAME)"},
      {"nine minima", "COORDINATES_MIN 1 2 3 4 5 6 7 8 9\n",
       "Too many values in custom color space file (COORDINATES_MIN)"},
      {"first formula incomplete", "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION a +\n",
       "Conversion formula 1 exception: Can't process expression"},
      {"second formula unknown variable",
       "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION a\nCOORDINATE_CONVERSION d * 2\n",
       "Conversion formula 2 exception: Can't process expression"},
      {"brackets nested deeper than a formula may",
       "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION " + std::string(65, '(') + "a" +
           std::string(65, ')') + "\n",
       "Conversion formula 1 exception: Formula nested deeper than 64 brackets"},
      {"a chain of 12,000 if-else links, 144 KB on one line",
       "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION a\nCOORDINATE_CONVERSION " +
           repeated("if (a) 1; else ", 12000) + "0\n",
       "Conversion formula 2 exception: Formula longer than 8192 characters"},
      {"a chain deeper than the parser allows",
       "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION " + repeated("a?1:", 2000) + "0\n",
       "Conversion formula 1 exception: Can't process expression"},
      {"a vector of 400 million values",
       "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION var v[400000000]; v[0] + a\n",
       "Conversion formula 1 exception: Formula's vectors hold more than 1000 values"},
      {"a vector whose size is a loop, which no check may run",
       "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION "
       "var v[for (var i := 0; i < 1e9; i += 1) { i }]; v[0] + a\n",
       "Conversion formula 1 exception: Can't process expression"},
      {"vectors of more than 1000 values together",
       "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION var v[600]; var w[2 * 300]; v[0] + w[0]\n",
       "Conversion formula 1 exception: Formula's vectors hold more than 1000 values"},
      {"a string that doubles on every turn of a loop",
       "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION var s := 'ab'; var i := 0; "
       "while (i < 40) { s := s + s; i += 1 }; i\n",
       "Conversion formula 1 exception: Formula holds a text string"},
      {"a loop that never ends",
       "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION while (a > 0) { a += 1 }\n",
       "Conversion formula 1 exception: Loop ran past 1000000 iterations"},
      {"the same over a variable of its own",
       "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION var i := 0; while (i >= 0) { i += 1 }; i\n",
       "Conversion formula 1 exception: Loop ran past 1000000 iterations"},
      {"a turn over vectors costs more: 10^8 / (44 characters, the blank after the keyword "
       "included, * 1000 values) turns",
       "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION var v[1000]; while (a > 0) { v += 1 }; v[0]\n",
       "Conversion formula 1 exception: Loop ran past 2272 iterations"},
      {"nested loops share the iterations: 1000 each",
       "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION for (b := 0; b < 1e5; b += 1) "
       "{ for (c := 0; c < 1e5; c += 1) { a += 1 } }\n",
       "Conversion formula 1 exception: Loop ran past 1000 iterations"},
      {"empty formula at the end of the file",
       "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION a\nCOORDINATE_CONVERSION "
       "b\nCOORDINATE_CONVERSION",
       "Conversion formula 3 exception: Can't process expression"},
  };
  TemporaryFolder folder;
  for (const Case& c : cases) {
    // A fresh space for each case, so no earlier load affects the message.
    CustomColorSpace space;
    EXPECT_EQ(c.message, loadFailure(space, folder.write("c.txt", c.text))) << c.what;
  }
}

// A limit that is no number, or beyond the range of a double, is refused with its keyword and
// piece; what was read before the failing piece stays.
TEST(CustomColorSpace, RefusedLimitNamesItsKeywordAndValue) {
  TemporaryFolder folder;
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"COORDINATES_MIN 7 x\n", "Not a valid limit in custom color space file (COORDINATES_MIN x)"},
      {"COORDINATES_MAX 7 1e999\n",
       "Not a valid limit in custom color space file (COORDINATES_MAX 1e999)"},
      {"COORDINATES_MIN 7 -2e308\n",
       "Not a valid limit in custom color space file (COORDINATES_MIN -2e308)"},
  };
  for (const Case& c : cases) {
    CustomColorSpace space;
    EXPECT_EQ(c.message, loadFailure(space, folder.write("l.txt", c.text))) << c.text;
    const ThresholdLimit first = space.getThresholdLimit(huemetry::COORDINATE_1);
    // Index 13 is the 'I' of "COORDINATES_MIN" or the 'A' of "COORDINATES_MAX". The 7 read before
    // the bad piece must still be in whichever bound the line set.
    EXPECT_EQ(7, c.text[13] == 'I' ? first.min : first.max) << c.text;
  }
  // Numbers too small for a normal double are numbers all the same.
  CustomColorSpace space;
  EXPECT_EQ("", loadFailure(space, folder.write("t.txt",
                                                "SOURCE_COLOR_SPACE 1\n"
                                                "COORDINATES_MIN 1e-320 -4.9e-324\n")));
  // Both values are subnormal; -4.9e-324 is the smallest magnitude a double can hold.
  EXPECT_EQ(1e-320, space.getThresholdLimit(huemetry::COORDINATE_1).min);
  EXPECT_EQ(-4.9e-324, space.getThresholdLimit(huemetry::COORDINATE_2).min);
}

// A formula that asks for more than a formula may is refused, and the space it was loaded into
// still converts: it says that the formula cannot be processed. When the file has an error of
// its own, that error is the one the caller hears.
TEST(CustomColorSpace, RefusedFormulaLeavesASpaceThatConverts) {
  TemporaryFolder folder;
  const std::string huge = "COORDINATE_CONVERSION var v[400000000]; v[0] + a\n";
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"SOURCE_COLOR_SPACE 1\n" + huge + "BOGUS\n",
       "Not valid code found in custom color space file (BOGUS)"},
      {"SOURCE_COLOR_SPACE 1\n" + huge,
       "Conversion formula 1 exception: Formula's vectors hold more than 1000 values"},
  };
  for (const Case& c : cases) {
    CustomColorSpace space;
    // When the file also has a keyword error, that error is the one reported. In both cases the
    // refused formula still counts as loaded.
    EXPECT_EQ(c.message, loadFailure(space, folder.write("v.txt", c.text)));
    EXPECT_EQ(1u, space.totCoordinates());
    // Two rounds show that the refusal repeats on every conversion, not only on the first.
    for (int round = 0; round < 2; ++round) {
      try {
        space.fromXYZ(ColorXYZ(1, 2, 3, d65_2));
        ADD_FAILURE() << "a refused formula was evaluated";
      } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("Can't process expression", e.what());
      }
    }
  }
}

// Loops run as written within their bound. By hand at (3, 4, 5): ten times a is 30, and the
// vector at the bound of 1000 values sums 1000 threes.
TEST(CustomColorSpace, LoopsAndVectorsWithinTheirBoundsRunAsWritten) {
  TemporaryFolder folder;
  // Each formula sits exactly at its bound. The loop adds a = 3 ten times, giving 30. [a] fills
  // all 1000 values with 3, which sum to 3000. The while loop takes exactly 1000000 turns, which
  // is still allowed.
  const CustomColorSpace space = loaded(
      folder.write("w.txt",
                   "SOURCE_COLOR_SPACE 1\n"
                   "COORDINATE_CONVERSION c := 0; for (b := 0; b < 10; b += 1) { c += a }; c\n"
                   "COORDINATE_CONVERSION var v[1000] := [a]; sum(v)\n"
                   "COORDINATE_CONVERSION var i := 0; while (i < 1000000) { i += 1 }; i\n"));
  const ColorGeneric out = space.fromSourceColor(ColorGeneric(3, 4, 5));
  EXPECT_EQ(30, out.component1);
  EXPECT_EQ(3000, out.component2);
  EXPECT_EQ(1000000, out.component3);
}

// The deepest formulas within the limits load and convert on a thread with a stack of 1 MB, as
// a caller's thread may have, and one far deeper is refused there without harm: the parser runs
// on a stack of the library's own.
TEST(CustomColorSpace, DeepFormulasLoadOnASmallCallerStack) {
  TemporaryFolder folder;
  // The deepest file stays within each bound: 499 links of 12 characters make 5988 of the 8192
  // allowed, there are exactly 64 brackets, and 32 nested blocks. The chain of 1500 links of 15
  // characters is 22500 characters, so it is refused for its length.
  const std::string deepest = folder.write(
      "deep.txt", "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION " + repeated("if(a)1;else ", 499) +
                      "2\nCOORDINATE_CONVERSION " + std::string(64, '(') + "b" +
                      std::string(64, ')') + "\nCOORDINATE_CONVERSION " + repeated("~{", 32) + "c" +
                      repeated("}", 32) + "\n");
  const std::string chain =
      folder.write("chain.txt", "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION " +
                                    repeated("if (a) 1; else ", 1500) + "0\n");
  std::string deepestFailure = "not run", chainFailure = "not run";
  ColorGeneric out;
  // 1 << 20 bytes is 1 MiB. The captures by reference stay valid because onThreadWithStack joins
  // before it returns.
  onThreadWithStack(1 << 20, [&] {
    CustomColorSpace space;
    deepestFailure = loadFailure(space, deepest);
    // a = 0 walks the whole chain down to its last value.
    try {
      out = space.fromSourceColor(ColorGeneric(0, 4, 5));
    } catch (const std::exception& e) {
      deepestFailure += e.what();
    }
    chainFailure = loadFailure(space, chain);
  });
  EXPECT_EQ("", deepestFailure);
  // With a = 0 every if fails, so the chain yields its final 2. b and c come through unchanged as
  // 4 and 5.
  EXPECT_EQ(2, out.component1);
  EXPECT_EQ(4, out.component2);
  EXPECT_EQ(5, out.component3);
  EXPECT_EQ("Conversion formula 1 exception: Formula longer than 8192 characters", chainFailure);
}

TEST(CustomColorSpace, FailedLoadKeepsWhatWasReadAndConvertsWithIt) {
  TemporaryFolder folder;
  CustomColorSpace space = loaded(kExampleFile);
  EXPECT_EQ(
      "Not valid code found in custom color space file (BOGUS)",
      loadFailure(space, folder.write("p.txt",
                                      "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION a*2\n"
                                      "COORDINATES_NAME P\nBOGUS\nCOORDINATE_CONVERSION b\n")));
  // Source 1, the formula a*2 and the name P were read before BOGUS; the formula after BOGUS was
  // not. So 3 becomes 6, and the example's source and name are gone.
  EXPECT_EQ(huemetry::CIE_XYZ, space.sourceColorSpace());
  EXPECT_EQ(1u, space.totCoordinates());
  EXPECT_STREQ("P", space.getThresholdCoordinateName(huemetry::COORDINATE_1));
  EXPECT_EQ(6, space.fromSourceColor(ColorGeneric(3, 0, 0)).component1);

  // A formula that fails its test stays loaded and fails each conversion that reaches it.
  EXPECT_EQ("Conversion formula 2 exception: Can't process expression",
            loadFailure(space, folder.write("q.txt",
                                            "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION a\n"
                                            "COORDINATE_CONVERSION a +\n")));
  // The formula that failed its test counts as loaded, and fromXYZ reaches it and throws.
  EXPECT_EQ(2u, space.totCoordinates());
  try {
    space.fromXYZ(ColorXYZ(1, 2, 3, d65_2));
    ADD_FAILURE() << "a formula that does not compile was evaluated";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ("Can't process expression", e.what());
  }

  // A file that cannot be opened leaves the space cleared.
  EXPECT_EQ("Can't open custom color space file", loadFailure(space, folder.file("absent.txt")));
  expectCleared(space, "missing file");
  // A folder opens on Linux but gives no text.
  space = loaded(kExampleFile);
  std::filesystem::create_directory(folder.file("folder"));
  EXPECT_EQ("Can't open custom color space file", loadFailure(space, folder.file("folder")));
  expectCleared(space, "folder");

  space = loaded(kExampleFile);
  try {
    // A null path fails with the same message as a missing file and leaves the space cleared.
    space.loadSettings(nullptr);
    ADD_FAILURE() << "a null path loaded";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ("Can't open custom color space file", e.what());
  }
  expectCleared(space, "null path");
}

TEST(CustomColorSpace, NoWayBackEvenWhenLoaded) {
  // Both a cleared and a loaded space must refuse. The refusal is a std::runtime_error, which a
  // catch for std::invalid_argument would not catch.
  for (const CustomColorSpace& space : {CustomColorSpace(), loaded(kExampleFile)}) {
    try {
      space.toSourceColor(ColorGeneric(1, 2, 3));
      ADD_FAILURE() << "toSourceColor answered";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ("Can't convert back to source color space", e.what());
    }
    try {
      space.toXYZ(ColorGeneric(1, 2, 3), d65_2);
      ADD_FAILURE() << "toXYZ answered";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ("Can't convert back to source color space", e.what());
    }
  }
}

TEST(CustomColorSpace, CoordinateOutsideTheTableAnswersNothing) {
  const CustomColorSpace space = loaded(kExampleFile);
  // Out-of-table coordinates give zeros and "", as the built-in classes do.
  for (int k : {8, -1, 1000}) {
    const auto coordinate = static_cast<ThresholdCoordinate>(k);
    EXPECT_EQ(0, space.getThresholdLimit(coordinate).min) << k;
    EXPECT_EQ(0, space.getThresholdLimit(coordinate).max) << k;
    EXPECT_STREQ("", space.getThresholdCoordinateName(coordinate)) << k;
  }
}

TEST(CustomColorSpace, CopiesAreIndependentAndMovedFromIsCleared) {
  TemporaryFolder folder;
  CustomColorSpace original = loaded(kExampleFile);
  // The copy must keep the example's formulas after the original is reloaded: sqrt(3^2 + 4^2) = 5.
  // The original's new formula c gives 4.
  const CustomColorSpace copy = original;
  original.loadSettings(
      folder.write("o.txt", "SOURCE_COLOR_SPACE 1\nCOORDINATE_CONVERSION c\n").c_str());
  EXPECT_EQ("Lightness and chroma", copy.name());
  const ColorGeneric fromCopy = copy.fromSourceColor(ColorGeneric(50, 3, 4));
  EXPECT_EQ(50, fromCopy.component1);
  EXPECT_EQ(5, fromCopy.component2);
  EXPECT_EQ(4, original.fromSourceColor(ColorGeneric(50, 3, 4)).component1);

  CustomColorSpace moved = std::move(original);
  EXPECT_EQ(1u, moved.totCoordinates());
  EXPECT_EQ(4, moved.fromSourceColor(ColorGeneric(50, 3, 4)).component1);
  // The moved-from space reads as cleared and converts to zeros.
  expectCleared(original, "moved from");
  EXPECT_EQ(0, original.fromSourceColor(ColorGeneric(50, 3, 4)).component1);
}

// Several threads converting with one loaded space get exactly what one thread gets.
TEST(CustomColorSpace, ThreadsConvertingTogetherAgreeWithOneThread) {
  TemporaryFolder folder;
  const CustomColorSpace space = loaded(folder.write(
      "t.txt",
      "SOURCE_COLOR_SPACE 2\nCOORDINATE_CONVERSION a * 1.5 - b\n"
      "COORDINATE_CONVERSION sqrt(b^2 + c^2) + a / 7\nCOORDINATE_CONVERSION atan2(c, b) * a\n"));
  // 500 distinct colors computed on this thread first give the reference results.
  constexpr int kColors = 500;
  std::vector<ColorXYZ> colors;
  for (int i = 0; i < kColors; ++i) {
    colors.push_back(ColorXYZ(1 + i * 0.17, 2 + i * 0.19, 3 + i * 0.13, d65_2));
  }
  std::vector<ColorGeneric> expected;
  for (const ColorXYZ& xyz : colors) expected.push_back(space.fromXYZ(xyz));

  constexpr int kThreads = 8;
  std::vector<std::vector<ColorGeneric>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread writes only its own results[t]. colors, expected and the space are only read, so
    // no lock is needed. Thread t starts at offset t * 61, so threads work on different colors at
    // the same moment. Only round 0 is recorded; rounds 1 to 3 keep the threads converting
    // together.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < kColors; ++i) {
          const ColorGeneric out = space.fromXYZ(colors[(i + t * 61) % kColors]);
          if (round == 0) results[t].push_back(out);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    // Checking the size first stops the loop below from indexing past a short vector.
    ASSERT_EQ(static_cast<std::size_t>(kColors), results[t].size());
    for (int i = 0; i < kColors; ++i) {
      const ColorGeneric& want = expected[(i + t * 61) % kColors];
      EXPECT_EQ(want.component1, results[t][i].component1);
      EXPECT_EQ(want.component2, results[t][i].component2);
      EXPECT_EQ(want.component3, results[t][i].component3);
    }
  }
}
