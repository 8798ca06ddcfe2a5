#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "huemetry/TemperatureDriftParameters.h"
#include "krx_testing/FileSizeLimit.h"
#include "krx_testing/ScopedWorkingFolder.h"
#include "krx_testing/huemetry/CalibrationFixtures.h"

using huemetry::ColorGeneric;
using huemetry::TemperatureDriftLUTBounds;
using huemetry::TemperatureDriftParameters;

using calibration_fixtures::thrownText;
using krx_testing::ScopedWorkingFolder;

namespace {

bool sameTable(const TemperatureDriftParameters& a, const TemperatureDriftParameters& b) {
  return std::memcmp(a.lut, b.lut, sizeof a.lut) == 0 && a.totLUTEntries == b.totLUTEntries &&
         a.lutBounds.minTemperature == b.lutBounds.minTemperature &&
         a.lutBounds.maxTemperature == b.lutBounds.maxTemperature;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::string kGoldenDefaultFile =
    std::string(TEST_DATA_DIR) + "/defaultTemperatureDriftLUT.txt";

}  // namespace

// Rows 0, 12, 13, 28 and 30 of the built-in table, typed from its listing.
TEST(TemperatureDriftParameters, DefaultTableHoldsTheBuiltInRows) {
  const TemperatureDriftParameters t;
  EXPECT_EQ(31u, t.totLUTEntries);
  EXPECT_EQ(13.0, t.lutBounds.minTemperature);
  EXPECT_EQ(43.0, t.lutBounds.maxTemperature);
  const double expected[][4] = {{13.0, 0.98178, 0.981961, 0.999208},
                                {25.0, 1.000112, 1.000017, 1.000092},
                                {26.0, 1.001354, 1.001296, 0.999978},
                                {41.0, 1.02682, 1.025245, 1.005296},
                                {43.0, 1.030295, 1.02859, 1.006294}};
  const int rows[] = {0, 12, 13, 28, 30};
  for (int k = 0; k < 5; ++k) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(expected[k][c], t.lut[rows[k]][c]) << rows[k] << "," << c;
  }
}

TEST(TemperatureDriftParameters, BracketingRowsOfTheDefaultTable) {
  const struct {
    double temperature;
    unsigned int lower, upper;
  } cases[] = {
      {12.999, 0, 0},
      {13.0, 0, 1},
      {13.5, 0, 1},
      {42.5, 29, 30},
      {43.0, 30, 30},
      {43.001, 30, 30},
      {-std::numeric_limits<double>::infinity(), 0, 0},
      {std::numeric_limits<double>::infinity(), 30, 30},
  };
  const TemperatureDriftParameters t;
  for (const auto& c : cases) {
    unsigned int lower = 99, upper = 99;
    t.computeTemperatureIndex(c.temperature, lower, upper);
    EXPECT_EQ(c.lower, lower) << c.temperature;
    EXPECT_EQ(c.upper, upper) << c.temperature;
  }
}

// Factors outside the bounds are the end rows; at 25.5 the means of rows 12 and 13, computed by
// hand from the table.
TEST(TemperatureDriftParameters, FactorsAreInterpolatedBetweenRows) {
  const TemperatureDriftParameters t;
  const struct {
    double temperature, f1, f2, f3, tolerance;
  } cases[] = {
      {10.0, 0.98178, 0.981961, 0.999208, 0.0},
      {50.0, 1.030295, 1.02859, 1.006294, 0.0},
      {43.0, 1.030295, 1.02859, 1.006294, 0.0},
      {25.5, 1.000733, 1.0006565, 1.000035, 1e-12},
      {13.25, 0.98178 + 0.25 * (0.982382 - 0.98178), 0.981961 + 0.25 * (0.982632 - 0.981961),
       0.999208 + 0.25 * (0.998803 - 0.999208), 1e-12},
  };
  for (const auto& c : cases) {
    const ColorGeneric f = t.getTemperatureDriftScalingFactor(c.temperature);
    EXPECT_NEAR(c.f1, f.component1, c.tolerance) << c.temperature;
    EXPECT_NEAR(c.f2, f.component2, c.tolerance) << c.temperature;
    EXPECT_NEAR(c.f3, f.component3, c.tolerance) << c.temperature;
  }
}

TEST(TemperatureDriftParameters, InterpolatesOnTheStraightLine) {
  EXPECT_DOUBLE_EQ(1.25, TemperatureDriftParameters::interpolateValues(25, 1.0, 26, 2.0, 25.25));
  EXPECT_DOUBLE_EQ(-1.0, TemperatureDriftParameters::interpolateValues(0, 1.0, 1, 0.0, 2.0));
}

// The step divides the span by the row count, as the tables stored in devices are laid out.
TEST(TemperatureDriftParameters, BoundsConstructorSpreadsTemperaturesByRowCount) {
  TemperatureDriftLUTBounds bounds;
  bounds.minTemperature = 20;
  bounds.maxTemperature = 30;
  const TemperatureDriftParameters t(bounds, 5);
  EXPECT_EQ(5u, t.totLUTEntries);
  EXPECT_EQ(20.0, t.lutBounds.minTemperature);
  EXPECT_EQ(30.0, t.lutBounds.maxTemperature);
  const double temperatures[] = {20, 22, 24, 26, 28};
  for (int i = 0; i < 5; ++i) {
    EXPECT_DOUBLE_EQ(temperatures[i], t.lut[i][0]);
    for (int c = 1; c < 4; ++c) EXPECT_EQ(0.0, t.lut[i][c]);
  }
}

TEST(TemperatureDriftParameters, ArrayConstructorAndSetterTakeRowsAndBounds) {
  double rows[3][4] = {{-5, 1, 2, 3}, {-4, 4, 5, 6}, {-3, 7, 8, 9}};
  const TemperatureDriftParameters t(&rows[0][0], 3);
  EXPECT_EQ(3u, t.totLUTEntries);
  EXPECT_EQ(-5.0, t.lutBounds.minTemperature);
  EXPECT_EQ(-3.0, t.lutBounds.maxTemperature);
  EXPECT_EQ(8.0, t.lut[2][2]);

  TemperatureDriftParameters d;
  d.setTemperatureDriftLUT(&rows[0][0], 2);
  EXPECT_EQ(2u, d.totLUTEntries);
  EXPECT_EQ(-4.0, d.lutBounds.maxTemperature);
  EXPECT_EQ(0.98321, d.lut[2][1]);  // rows past the new ones keep their values

  // Rows handed in from the table itself, one row on: the default table without its 13 degree
  // row (values typed from the built-in listing).
  TemperatureDriftParameters shifted;
  shifted.setTemperatureDriftLUT(&shifted.lut[1][0], 30);
  EXPECT_EQ(30u, shifted.totLUTEntries);
  EXPECT_EQ(14.0, shifted.lutBounds.minTemperature);
  EXPECT_EQ(43.0, shifted.lutBounds.maxTemperature);
  const double row0[4] = {14.0, 0.982382, 0.982632, 0.998803};
  const double row29[4] = {43.0, 1.030295, 1.02859, 1.006294};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(row0[c], shifted.lut[0][c]) << c;
    EXPECT_EQ(row29[c], shifted.lut[29][c]) << c;
    EXPECT_EQ(row29[c], shifted.lut[30][c]) << c;  // past the rows in use: kept
  }
}

// A device hands in its row count as one byte (255 when erased); the table holds 72 rows.
TEST(TemperatureDriftParameters, RowCountsOutsideOneTo72AreRefused) {
  double rows[73][4] = {};
  for (unsigned int n : {0u, 73u, 255u}) {
    EXPECT_EQ("Invalid step number.",
              thrownText([&] { TemperatureDriftParameters(&rows[0][0], n); }));
    EXPECT_EQ("Invalid step number.",
              thrownText([&] { TemperatureDriftParameters(TemperatureDriftLUTBounds(), n); }));
    TemperatureDriftParameters t;
    const TemperatureDriftParameters before = t;
    EXPECT_EQ("Invalid step number.",
              thrownText([&] { t.setTemperatureDriftLUT(&rows[0][0], n); }));
    EXPECT_TRUE(sameTable(before, t));
  }
  EXPECT_EQ("", thrownText([&] { TemperatureDriftParameters(&rows[0][0], 72); }));
}

// Lookups on tables whose fields were written directly, as the device library does.
TEST(TemperatureDriftParameters, LookupsThatWouldLeaveTheRowsAreRefused) {
  TemperatureDriftParameters t;
  unsigned int lower = 0, upper = 0;
  EXPECT_EQ("Not a valid temperature",
            thrownText([&] { t.getTemperatureDriftScalingFactor(std::nan("")); }));

  // Bounds 13 to 43 but only 10 rows: 30 degrees would need row 17.
  t.totLUTEntries = 10;
  EXPECT_EQ("Temperature outside the LUT",
            thrownText([&] { t.computeTemperatureIndex(30.0, lower, upper); }));
  EXPECT_EQ("", thrownText([&] { t.computeTemperatureIndex(22.5, lower, upper); }));
  EXPECT_EQ(9u, lower);
  EXPECT_EQ(9u, upper);  // the upper row stays on the last row in use

  t.lutBounds.minTemperature = std::nan("");
  EXPECT_EQ("Temperature outside the LUT",
            thrownText([&] { t.computeTemperatureIndex(20.0, lower, upper); }));

  for (std::uint32_t n : {0u, 73u, 255u}) {
    TemperatureDriftParameters erased;
    erased.totLUTEntries = n;
    EXPECT_EQ("Invalid step number.",
              thrownText([&] { erased.getTemperatureDriftScalingFactor(50.0); }));
  }
}

// The example file: any title, any two words, and the integers divided by the scale.
TEST(TemperatureDriftParameters, ReadsAFileOfAnyWords) {
  ScopedWorkingFolder folder;
  folder.write("drift.txt",
               "whatever title\nN 2\nK 1000.0\n20.0 1000 2000 3000\n21.0\t1100\t2100\t3100\t\n");
  TemperatureDriftParameters t;
  t.setTemperatureDriftLUT("drift.txt");
  EXPECT_EQ(2u, t.totLUTEntries);
  EXPECT_EQ(20.0, t.lutBounds.minTemperature);
  EXPECT_EQ(21.0, t.lutBounds.maxTemperature);
  const double expected[2][4] = {{20, 1, 2, 3}, {21, 1.1, 2.1, 3.1}};
  for (int i = 0; i < 2; ++i) {
    for (int c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(expected[i][c], t.lut[i][c]);
  }
  EXPECT_EQ(0.98321, t.lut[2][1]);  // rows past the file's keep their values
}

TEST(TemperatureDriftParameters, ReadsTheHandWrittenDefaultFileBackExactly) {
  TemperatureDriftParameters t(TemperatureDriftLUTBounds(), 1);
  t.setTemperatureDriftLUT(kGoldenDefaultFile.c_str());
  const TemperatureDriftParameters expected;
  EXPECT_EQ(31u, t.totLUTEntries);
  for (int i = 0; i < 31; ++i) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(expected.lut[i][c], t.lut[i][c]) << i << "," << c;
  }
  EXPECT_EQ(13.0, t.lutBounds.minTemperature);
  EXPECT_EQ(43.0, t.lutBounds.maxTemperature);
}

// The file written from the default table equals the hand-written golden file byte for byte.
TEST(TemperatureDriftParameters, WritesTheDefaultTableAsTheGoldenFile) {
  ScopedWorkingFolder folder;
  const TemperatureDriftParameters t;
  t.exportTemperatureDriftLUT("out.txt", 1000000.0);
  const std::string expected = readText(kGoldenDefaultFile);
  ASSERT_FALSE(expected.empty());
  const std::string written = folder.read("out.txt");
  EXPECT_EQ(expected, written);
  EXPECT_NE(std::string::npos, written.find("\n41.0\t1026820\t1025245\t1005296\t\n"));
  EXPECT_EQ(34, std::count(written.begin(), written.end(), '\n'));
}

TEST(TemperatureDriftParameters, RowCountsOfTheFileAreChecked) {
  ScopedWorkingFolder folder;
  std::string rows72;
  for (int i = 0; i < 72; ++i) rows72 += std::to_string(i) + ".0 1 2 3\n";
  folder.write("72.txt", "T\nSTEPS 72\nSCALE 1.0\n" + rows72);
  TemperatureDriftParameters t;
  t.setTemperatureDriftLUT("72.txt");
  EXPECT_EQ(72u, t.totLUTEntries);
  EXPECT_EQ(71.0, t.lutBounds.maxTemperature);

  for (const char* count : {"0", "73", "-1", "255"}) {
    folder.write("bad.txt",
                 std::string("T\nSTEPS ") + count + "\nSCALE 1.0\n" + rows72 + "1 1 1 1\n");
    TemperatureDriftParameters u;
    EXPECT_EQ("Invalid step number.", thrownText([&] { u.setTemperatureDriftLUT("bad.txt"); }));
    EXPECT_TRUE(sameTable(TemperatureDriftParameters(), u));
  }
}

// Files that the reader refuses, each leaving the table as it was.
TEST(TemperatureDriftParameters, MalformedFilesAreRefusedWithoutChange) {
  const std::string longWord(128, 'W');
  const struct {
    const char* what;
    std::string text;
    const char* error;
  } cases[] = {
      {"empty file", "", "Invalid step number."},
      {"title only", "TEMPERATURE DRIFT LUT\n", "Invalid step number."},
      {"count missing", "T\nSTEPS\n", "Invalid step number."},
      {"count not a number", "T\nSTEPS many\nSCALE 1.0\n20 1 1 1\n", "Invalid step number."},
      {"count with a fraction", "T\nSTEPS 1.5\nSCALE 1.0\n20 1 1 1\n", "Invalid step number."},
      {"scale missing", "T\nSTEPS 1\n", "Invalid scale."},
      {"scale zero", "T\nSTEPS 1\nSCALE 0.0\n20 1 1 1\n", "Invalid scale."},
      {"scale not a number", "T\nSTEPS 1\nSCALE nan\n20 1 1 1\n", "Invalid scale."},
      {"scale not finite", "T\nSTEPS 1\nSCALE 1e999\n20 1 1 1\n", "Invalid scale."},
      {"row missing", "T\nSTEPS 2\nSCALE 1.0\n20 1 1 1\n", "Invalid Temperature LUT file."},
      {"factor missing", "T\nSTEPS 1\nSCALE 1.0\n20 1 1\n", "Invalid Temperature LUT file."},
      {"factor not an integer", "T\nSTEPS 1\nSCALE 1.0\n20 1 1.5 1\n",
       "Invalid Temperature LUT file."},
      {"factor past 32 bits", "T\nSTEPS 1\nSCALE 1.0\n20 1 4294967296 1\n",
       "Invalid Temperature LUT file."},
      {"temperature not a number", "T\nSTEPS 1\nSCALE 1.0\nwarm 1 1 1\n",
       "Invalid Temperature LUT file."},
      {"word of 128 characters", "T\n" + longWord + " 1\nSCALE 1.0\n20 1 1 1\n",
       "Invalid Temperature LUT file."},
  };
  ScopedWorkingFolder folder;
  for (const auto& c : cases) {
    folder.write("bad.txt", c.text);
    TemperatureDriftParameters t;
    EXPECT_EQ(c.error, thrownText([&] { t.setTemperatureDriftLUT("bad.txt"); })) << c.what;
    EXPECT_TRUE(sameTable(TemperatureDriftParameters(), t)) << c.what;
  }
  // A word of 127 characters is still a word.
  folder.write("ok.txt", "T\n" + std::string(127, 'W') + " 1\nSCALE 1.0\n20 1 1 1\n");
  TemperatureDriftParameters t;
  t.setTemperatureDriftLUT("ok.txt");
  EXPECT_EQ(1u, t.totLUTEntries);
}

TEST(TemperatureDriftParameters, FileErrorsOfReaderAndWriter) {
  ScopedWorkingFolder folder;
  TemperatureDriftParameters t;
  EXPECT_EQ("Can't open Temperature LUT file.",
            thrownText([&] { t.setTemperatureDriftLUT("missing.txt"); }));
  // A folder at the path is a file that cannot be opened; the table stays as it was.
  std::filesystem::create_directory(folder.file("folder.txt"));
  EXPECT_EQ("Can't open Temperature LUT file.",
            thrownText([&] { t.setTemperatureDriftLUT("folder.txt"); }));
  EXPECT_TRUE(sameTable(TemperatureDriftParameters(), t));
  // A file that never ends (a link to /dev/zero) is refused once it is longer than any table.
  std::filesystem::create_symlink("/dev/zero", folder.file("endless.txt"));
  EXPECT_EQ("Invalid Temperature LUT file.",
            thrownText([&] { t.setTemperatureDriftLUT("endless.txt"); }));
  EXPECT_TRUE(sameTable(TemperatureDriftParameters(), t));
  EXPECT_EQ("Can't open Temperature LUT file.",
            thrownText([&] { t.exportTemperatureDriftLUT("no/such/folder/out.txt", 1000000.0); }));
  EXPECT_EQ("Can't open Temperature LUT file.",
            thrownText([&] { t.exportTemperatureDriftLUT(nullptr, 1000000.0); }));
  // Only a plain file is replaced: a device node stays what it is.
  EXPECT_EQ("Can't open Temperature LUT file.",
            thrownText([&] { t.exportTemperatureDriftLUT("/dev/full", 1000000.0); }));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

// A write that fails part way (the process's file size limit here, a full disk alike) leaves the
// previous file whole: a good 31-row table is not cut to part of a 72-row one.
TEST(TemperatureDriftParameters, FailedExportKeepsThePreviousFile) {
  ScopedWorkingFolder folder;
  TemperatureDriftParameters().exportTemperatureDriftLUT("drift.txt", 1000000.0);
  const std::string before = readText("drift.txt");
  ASSERT_EQ(readText(kGoldenDefaultFile), before);

  double rows[72][4];
  for (int i = 0; i < 72; ++i) {
    rows[i][0] = -20.0 + i;
    rows[i][1] = rows[i][2] = rows[i][3] = 1.0;
  }
  const TemperatureDriftParameters longer(&rows[0][0], 72);
  {
    const krx_testing::FileSizeLimit limit(before.size() + 100);
    EXPECT_EQ("Can't write Temperature LUT file.",
              thrownText([&] { longer.exportTemperatureDriftLUT("drift.txt", 1000000.0); }));
  }
  EXPECT_EQ(before, readText("drift.txt"));
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(".")) files += entry.exists();
  EXPECT_EQ(1u, files);
}

// Refused before the file is opened, so nothing is written.
TEST(TemperatureDriftParameters, WriterRefusesTablesItCantWrite) {
  ScopedWorkingFolder folder;
  TemperatureDriftParameters nan;
  nan.lut[3][2] = std::nan("");
  EXPECT_EQ("Temperature LUT value out of range.",
            thrownText([&] { nan.exportTemperatureDriftLUT("a.txt", 1e6); }));
  const TemperatureDriftParameters t;
  EXPECT_EQ("Temperature LUT value out of range.",
            thrownText([&] { t.exportTemperatureDriftLUT("a.txt", 1e10); }));
  EXPECT_EQ("Invalid scale.", thrownText([&] { t.exportTemperatureDriftLUT("a.txt", 0.0); }));
  EXPECT_EQ("Invalid scale.", thrownText([&] { t.exportTemperatureDriftLUT("a.txt", 0.04); }));
  TemperatureDriftParameters erased;
  erased.totLUTEntries = 255;
  EXPECT_EQ("Invalid step number.",
            thrownText([&] { erased.exportTemperatureDriftLUT("a.txt", 1e6); }));
  // The reader takes numbers of at most 63 characters: -1e61 prints as 64 and 1e70 as 73.
  for (const double temperature : {1e70, -1e61}) {
    double row[4] = {temperature, 1.0, 1.0, 1.0};
    const TemperatureDriftParameters hot(row, 1);
    EXPECT_EQ("Temperature LUT value out of range.",
              thrownText([&] { hot.exportTemperatureDriftLUT("a.txt", 1e6); }))
        << temperature;
  }
  EXPECT_EQ("Invalid scale.", thrownText([&] { t.exportTemperatureDriftLUT("a.txt", 1e70); }));
  EXPECT_FALSE(std::filesystem::exists(folder.file("a.txt")));
}

// The longest temperature the reader takes, 63 characters, is written and read back whole.
TEST(TemperatureDriftParameters, ExportWritesTheLongestTemperatureItsReaderTakes) {
  ScopedWorkingFolder folder;
  double row[4] = {1e61, 1.0, 1.0, 1.0};
  TemperatureDriftParameters(row, 1).exportTemperatureDriftLUT("wide.txt", 1e6);
  TemperatureDriftParameters back;
  back.setTemperatureDriftLUT("wide.txt");
  EXPECT_EQ(1e61, back.lut[0][0]);
  EXPECT_EQ(1u, back.totLUTEntries);
}

// A factor survives a write and a read as floor(s * f + 0.5) / s; a temperature keeps one decimal.
TEST(TemperatureDriftParameters, RoundTripKeepsWhatTheFormatHolds) {
  ScopedWorkingFolder folder;
  double rows[2][4] = {{-10.04, 0.1234567, 1.0, 2.5}, {-9.0, 0.5, -0.25, 1.99999}};
  const TemperatureDriftParameters t(&rows[0][0], 2);
  t.exportTemperatureDriftLUT("rt.txt", 1000.0);
  TemperatureDriftParameters back;
  back.setTemperatureDriftLUT("rt.txt");
  EXPECT_EQ(2u, back.totLUTEntries);
  EXPECT_DOUBLE_EQ(-10.0, back.lut[0][0]);
  EXPECT_DOUBLE_EQ(0.123, back.lut[0][1]);
  EXPECT_DOUBLE_EQ(2.5, back.lut[0][3]);
  EXPECT_DOUBLE_EQ(-0.25, back.lut[1][2]);
  EXPECT_DOUBLE_EQ(2.0, back.lut[1][3]);
}
