/*
 * Tests the threshold-limit and coordinate-name queries in two ways: through each color class's
 * own static functions, and through the free functions that pick a class by ColorSpace. kTables
 * holds the expected limits and names for each class. Each row is indexed by the numeric value of
 * ThresholdCoordinate, so one loop checks both routes against the same row. Other tests cover
 * coordinates and spaces outside the tables, the L*a*b* total-difference name that follows the
 * process-wide difference mode, and whether dlsym finds the free functions. Because that mode is
 * shared state, the fixture puts it back to DE_1976 after every test.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "huemetry/ColorSpaceQueries.h"
#include "huemetry/Colors.h"

namespace huemetry {
namespace {

using LimitQuery = ThresholdLimit (*)(ThresholdCoordinate);
using NameQuery = const char* (*)(ThresholdCoordinate);

// All eight coordinates in enumeration order. The tests use each value directly as an index into
// limits[] and names[], so the enumerators must run 0 to 7.
constexpr ThresholdCoordinate kAllCoordinates[] = {COORDINATE_1,     COORDINATE_2, COORDINATE_3,
                                                   DIFFERENCE_1,     DIFFERENCE_2, DIFFERENCE_3,
                                                   TOTAL_DIFFERENCE, NONE};

// The tables of every color class, written out from the product's threshold definitions, one
// row per class in coordinate order. The L*a*b* total-difference name is the one of DE_1976.
struct ClassTable {
  // className only labels failures. limit and name point at the class's static queries. limits and
  // names each hold one entry per coordinate value. The Yellowness row differs from the others: it
  // names only its first coordinate and its total, yet DIFFERENCE_1 still has a limit of
  // -100..100.
  const char* className;
  ColorSpace colorSpace;
  LimitQuery limit;
  NameQuery name;
  ThresholdLimit limits[8];
  const char* names[8];
};

// clang-format off
const ClassTable kTables[] = {
    {"ColorLab", CIE_LAB, &ColorLab::getThresholdLimit, &ColorLab::getThresholdCoordinateName,
     {{0, 100}, {-128, 127}, {-128, 127}, {-100, 100}, {-256, 256}, {-256, 256}, {0, 100}, {0, 0}},
     {"L*", "a*", "b*", "dL*", "da*", "db*", "dE*ab", "NONE"}},
    {"ColorLCh", CIE_LCH, &ColorLCh::getThresholdLimit, &ColorLCh::getThresholdCoordinateName,
     {{0, 100}, {-128, 127}, {-128, 127}, {-100, 100}, {-256, 256}, {-256, 256}, {0, 100}, {0, 0}},
     {"L*", "C*", "h*", "dL*", "dC*", "dh*", "dE*ab", "NONE"}},
    {"ColorLuv", CIE_LUV, &ColorLuv::getThresholdLimit, &ColorLuv::getThresholdCoordinateName,
     {{0, 100}, {-128, 127}, {-128, 127}, {-100, 100}, {-256, 256}, {-256, 256}, {0, 100}, {0, 0}},
     {"L*", "u*", "v*", "dL*", "du*", "dv*", "dE*ab", "NONE"}},
    {"ColorHunterLab", HUNTER_LAB, &ColorHunterLab::getThresholdLimit,
     &ColorHunterLab::getThresholdCoordinateName,
     {{0, 100}, {-128, 127}, {-128, 127}, {-100, 100}, {-256, 256}, {-256, 256}, {0, 100}, {0, 0}},
     {"L", "a", "b", "dL", "da", "db", "a/b", "NONE"}},
    {"ColorRGB", SRGB, &ColorRGB::getThresholdLimit, &ColorRGB::getThresholdCoordinateName,
     {{0, 255}, {0, 255}, {0, 255}, {-255, 255}, {-255, 255}, {-255, 255}, {0, 100}, {0, 0}},
     {"R", "G", "B", "dR", "dG", "dB", "dE", "NONE"}},
    {"ColorXYZ", CIE_XYZ, &ColorXYZ::getThresholdLimit, &ColorXYZ::getThresholdCoordinateName,
     {{0, 100}, {0, 100}, {0, 100}, {-100, 100}, {-100, 100}, {-100, 100}, {0, 100}, {0, 0}},
     {"X", "Y", "Z", "dX", "dY", "dZ", "dE", "NONE"}},
    {"ColorYUV", YUV, &ColorYUV::getThresholdLimit, &ColorYUV::getThresholdCoordinateName,
     {{0, 100}, {0, 100}, {0, 100}, {-100, 100}, {-100, 100}, {-100, 100}, {0, 100}, {0, 0}},
     {"Y", "U", "V", "dY", "dU", "dV", "dE", "NONE"}},
    {"ColorYxy", YXY, &ColorYxy::getThresholdLimit, &ColorYxy::getThresholdCoordinateName,
     {{0, 100}, {0, 100}, {0, 100}, {-100, 100}, {-100, 100}, {-100, 100}, {0, 100}, {0, 0}},
     {"Y", "x", "y", "dY", "dx", "dy", "dE", "NONE"}},
    {"ColorYellowness", YELLOWNESS, &ColorYellowness::getThresholdLimit,
     &ColorYellowness::getThresholdCoordinateName,
     {{-100, 100}, {0, 0}, {0, 0}, {-100, 100}, {0, 0}, {0, 0}, {-100, 100}, {0, 0}},
     {"y", "", "", "", "", "", "dy", "NONE"}},
};
// clang-format on

void expectLimit(ThresholdLimit expected, ThresholdLimit actual, const std::string& where) {
  // Exact comparison of both bounds; `where` names the class and coordinate when a check fails.
  EXPECT_EQ(expected.min, actual.min) << where;
  EXPECT_EQ(expected.max, actual.max) << where;
}

// Each test leaves the process-wide difference mode as a fresh process has it.
class ColorSpaceQueries : public ::testing::Test {
 protected:
  // This runs even after a failing test, so a mode set in one test never reaches the next one.
  void TearDown() override { ColorLab::setColorLabDifferenceMode(DE_1976); }
};

TEST_F(ColorSpaceQueries, EveryClassAnswersItsTableByStaticQueryAndByColorSpace) {
  for (const ClassTable& table : kTables) {
    for (ThresholdCoordinate coordinate : kAllCoordinates) {
      const std::string where =
          std::string(table.className) + " coordinate " + std::to_string(coordinate);
      // The class's own query and the dispatch by ColorSpace must both give the row for this
      // coordinate.
      expectLimit(table.limits[coordinate], table.limit(coordinate), where);
      expectLimit(table.limits[coordinate], getThresholdLimit(table.colorSpace, coordinate), where);
      EXPECT_STREQ(table.names[coordinate], table.name(coordinate)) << where;
      EXPECT_STREQ(table.names[coordinate],
                   getThresholdCoordinateName(table.colorSpace, coordinate))
          << where;
    }
  }
}

TEST_F(ColorSpaceQueries, CoordinatesOutsideTheEnumerationHaveNoRow) {
  for (const ClassTable& table : kTables) {
    // 8 is one past NONE, -1 is below COORDINATE_1, and 1 << 30 is far out. Each must give a {0,
    // 0} limit and an empty name from both routes.
    for (int coordinate : {8, -1, 1 << 30}) {
      const auto c = static_cast<ThresholdCoordinate>(coordinate);
      const std::string where =
          std::string(table.className) + " coordinate " + std::to_string(coordinate);
      expectLimit({0, 0}, table.limit(c), where);
      expectLimit({0, 0}, getThresholdLimit(table.colorSpace, c), where);
      EXPECT_STREQ("", table.name(c)) << where;
      EXPECT_STREQ("", getThresholdCoordinateName(table.colorSpace, c)) << where;
    }
  }
  // Here -1 is paired with an out-of-range coordinate and gives zeros. The test further down shows
  // that -1 with a valid coordinate does not.
  expectLimit({0, 0},
              getThresholdLimit(static_cast<ColorSpace>(-1), static_cast<ThresholdCoordinate>(8)),
              "-1, coordinate 8");
}

// Only the CIE_LAB total name follows the mode. L*u*v* and LCh keep "dE*ab" under all six modes.
TEST_F(ColorSpaceQueries, LabTotalDifferenceIsNamedAfterTheCurrentDifferenceMode) {
  const struct {
    ColorLabDifferenceMode mode;
    const char* name;
  } modes[] = {
      {DE_1976, "dE*ab"}, {DE_1994_GRAPHIC_ARTS, "dE*94 G"},  {DE_1994_TEXTILES, "dE*94 T"},
      {DE_2000, "dE*00"}, {DE_CMC_ACCEPTABILITY, "dE*CMC A"}, {DE_CMC_PERCEPTIBILITY, "dE*CMC P"}};
  for (const auto& m : modes) {
    // Both ColorLab's static and the free function read the mode set here.
    ColorLab::setColorLabDifferenceMode(m.mode);
    EXPECT_STREQ(m.name, ColorLab::getThresholdCoordinateName(TOTAL_DIFFERENCE));
    EXPECT_STREQ(m.name, getThresholdCoordinateName(CIE_LAB, TOTAL_DIFFERENCE));
    // The other names of L*a*b* and the totals of L*u*v* and LCh stay.
    EXPECT_STREQ("dL*", getThresholdCoordinateName(CIE_LAB, DIFFERENCE_1));
    EXPECT_STREQ("dE*ab", ColorLuv::getThresholdCoordinateName(TOTAL_DIFFERENCE));
    EXPECT_STREQ("dE*ab", getThresholdCoordinateName(CIE_LCH, TOTAL_DIFFERENCE));
  }
}

TEST_F(ColorSpaceQueries, ColorSpacesWithoutATableAnswerZeroLimitsAndEmptyNames) {
  // -1 is no color space, yet its limits are those of L*a*b*; its names are empty.
  for (ThresholdCoordinate coordinate : kAllCoordinates) {
    // kTables[0] is the ColorLab row.
    expectLimit(kTables[0].limits[coordinate],
                getThresholdLimit(static_cast<ColorSpace>(-1), coordinate),
                "-1 coordinate " + std::to_string(coordinate));
    EXPECT_STREQ("", getThresholdCoordinateName(static_cast<ColorSpace>(-1), coordinate));
  }
  // GENERIC and RAW_ADC have names but no limit tables. 11 is one past RAW_ADC, and -2 and 1 << 30
  // are outside the enumeration altogether.
  for (int space : {static_cast<int>(GENERIC), static_cast<int>(RAW_ADC), 11, -2, 1 << 30}) {
    for (ThresholdCoordinate coordinate : kAllCoordinates) {
      const auto s = static_cast<ColorSpace>(space);
      expectLimit({0, 0}, getThresholdLimit(s, coordinate),
                  "space " + std::to_string(space) + " coordinate " + std::to_string(coordinate));
      EXPECT_STREQ("", getThresholdCoordinateName(s, coordinate)) << "space " << space;
    }
  }
}

TEST_F(ColorSpaceQueries, ColorSpaceNames) {
  // Ordered by ColorSpace value 0 to 10, so names[space] is the expected name.
  const char* const names[] = {"Generic",    "CIE XYZ",    "CIE L*a*b*", "HUNTER L*a*b*",
                               "CIE L*u*v*", "CIE L*C*h*", "sRGB",       "Yxy",
                               "YUV",        "Yellowness", "Raw ADC"};
  for (int space = 0; space <= 10; ++space) {
    EXPECT_STREQ(names[space], getColorSpaceName(static_cast<ColorSpace>(space))) << space;
  }
  // Values outside 0..10 get an empty name, not a null pointer.
  for (int space : {11, -1, 1 << 30}) {
    EXPECT_STREQ("", getColorSpaceName(static_cast<ColorSpace>(space))) << space;
  }
}

// Callers that load the library by name find the three queries under their plain names.
TEST_F(ColorSpaceQueries, QueriesAreExportedUnderPlainNames) {
  // RTLD_NOLOAD returns a handle only if the library is already in the process, which it is
  // because the test links it. HUEMETRY_FILE comes from the build. dlopen adds a reference, and
  // dlclose below releases it.
  void* lib = dlopen(HUEMETRY_FILE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(nullptr, lib);
  // dlsym finds these by their unmangled names only if the functions have C linkage.
  auto spaceName = reinterpret_cast<const char* (*)(ColorSpace)>(dlsym(lib, "getColorSpaceName"));
  auto limit = reinterpret_cast<ThresholdLimit (*)(ColorSpace, ThresholdCoordinate)>(
      dlsym(lib, "getThresholdLimit"));
  auto name = reinterpret_cast<const char* (*)(ColorSpace, ThresholdCoordinate)>(
      dlsym(lib, "getThresholdCoordinateName"));
  ASSERT_NE(nullptr, spaceName);
  ASSERT_NE(nullptr, limit);
  ASSERT_NE(nullptr, name);
  EXPECT_STREQ("HUNTER L*a*b*", spaceName(HUNTER_LAB));
  expectLimit({-256, 256}, limit(CIE_LAB, DIFFERENCE_2), "dlsym CIE_LAB DIFFERENCE_2");
  // Setting the mode through the class changes the name returned by the function found through
  // dlsym, so both reach the same state. TearDown resets it.
  ColorLab::setColorLabDifferenceMode(DE_CMC_PERCEPTIBILITY);
  EXPECT_STREQ("dE*CMC P", name(CIE_LAB, TOTAL_DIFFERENCE));
  dlclose(lib);
}

}  // namespace
}  // namespace huemetry
