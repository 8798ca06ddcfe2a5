/*
 * Tests CalibrationData: choosing a built-in target set by index and version, reading targets from
 * calibrationTarget.ini, device measures and the enabled mask, and copy against assignment.
 * sameData compares every field and all 32 slots, so a failing call can be shown to leave a record
 * exactly as it was. fillMeasures gives each record recognisable values, so an assignment can be
 * checked field by field. File tests write the target file in a ScopedWorkingFolder before
 * constructing with TARGETS_FROM_FILE, because the file is read at construction and read again
 * when such a record is assigned.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "huemetry/CalibrationData.h"
#include "krx_testing/ScopedWorkingFolder.h"
#include "krx_testing/huemetry/CalibrationFixtures.h"

using namespace huemetry;

using calibration_fixtures::thrownText;
using krx_testing::ScopedWorkingFolder;

namespace {

// Every expected target carries this pair, including the slots of a default-constructed record.
const ColorIlluminantObserver d65TwoDegree(ILLUMINANT_D65, OBSERVER_2_DEG);

// EXPECT_EQ, not a tolerance: each coordinate must equal the typed literal exactly, and the pair
// must be D65 with the 2° observer.
void expectTarget(const ColorXYZ& t, double x, double y, double z, const std::string& what) {
  EXPECT_EQ(x, t.X) << what;
  EXPECT_EQ(y, t.Y) << what;
  EXPECT_EQ(z, t.Z) << what;
  EXPECT_TRUE(t.illuminantObserver == d65TwoDegree) << what;
}

// Walks every slot of targetEnabled, including those past totTargets, so a record with no targets
// is also all enabled.
bool allEnabled(const CalibrationData& d) {
  for (bool e : d.targetEnabled) {
    if (!e) return false;
  }
  return true;
}

// Temperatures are compared with ==, which holds only for values copied unchanged.
bool sameMeasure(const ColorADC& a, const ColorADC& b) {
  return a.adc1 == b.adc1 && a.adc2 == b.adc2 && a.adc3 == b.adc3 && a.temperature == b.temperature;
}

bool samePair(const TargetMeasures& a, const TargetMeasures& b) {
  // compare returning 0 means the two pairs carry the same date.
  return sameMeasure(a.black, b.black) && sameMeasure(a.white, b.white) &&
         a.dateTime.compare(b.dateTime) == 0;
}

// Every field, all 32 entries included.
bool sameData(const CalibrationData& a, const CalibrationData& b) {
  // Counts, indices and both measure pairs are compared first, then the 32 per-target slots.
  if (a.totTargets != b.totTargets || a.targetIndex != b.targetIndex ||
      a.targetVersion != b.targetVersion || a.uniformityTargetIndex != b.uniformityTargetIndex ||
      !samePair(a.calibrationTargetMeasures, b.calibrationTargetMeasures) ||
      !samePair(a.currentTargetMeasures, b.currentTargetMeasures)) {
    return false;
  }
  // All 32 slots are compared, not only the first totTargets, so a write past the count also shows
  // up as a difference.
  for (int i = 0; i < 32; ++i) {
    const ColorXYZ& x = a.calibrationTargets[i];
    const ColorXYZ& y = b.calibrationTargets[i];
    if (!sameMeasure(a.deviceMeasures[i], b.deviceMeasures[i]) ||
        a.targetEnabled[i] != b.targetEnabled[i] || x.X != y.X || x.Y != y.Y || x.Z != y.Z ||
        x.illuminantObserver != y.illuminantObserver) {
      return false;
    }
  }
  return true;
}

// A value with every field that assignment takes set to something recognisable.
void fillMeasures(CalibrationData& d, int seed) {
  // Sized to the record's 32 slots, although setDeviceMeasures is given d.totTargets and takes
  // only that many.
  ColorADC measures[32];
  bool enabled[32];
  for (unsigned int i = 0; i < 32; ++i) {
    // adc1 differs per slot and per seed; for example, seed 0 at slot 3 gives adc1 1003 and
    // temperature 23.0.
    measures[i] = ColorADC(seed + 1000 + static_cast<int>(i), seed + 2000, seed + 3000, 20.0 + i);
    // i % 3 != 1 disables slots 1, 4, 7 and so on, which is why the self-assignment test expects
    // slot 1 to be false.
    enabled[i] = (i % 3) != 1;
  }
  // Passing the record's own count avoids the "Measures mismatch" that any other count raises.
  d.setDeviceMeasures(measures, enabled, d.totTargets);
  // 2 differs from the default of -1, so a lost uniformity index shows up.
  d.uniformityTargetIndex = 2;
  // The seed is added to adc1 of both measures: with seed 0 the white adc1 is 40000, and with seed
  // 9 it is 40009.
  d.calibrationTargetMeasures =
      TargetMeasures(ColorADC(seed + 1, 2, 3, 24.0), ColorADC(seed + 40000, 41000, 42000, 25.0));
  d.currentTargetMeasures =
      TargetMeasures(ColorADC(seed + 5, 6, 7, 26.0), ColorADC(seed + 30000, 31000, 32000, 27.0));
}

// lines(3, "a") gives "a\na\na\n": every line ends in a line feed, so each one counts as a target.
std::string lines(int count, const std::string& line) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\n";
  return text;
}

}  // namespace

// References from the built-in tables; expected values typed from their listings.
TEST(CalibrationData, SelectsTheBuiltInTargetSets) {
  // The chart keeps whatever version it is given; here 7 is stored and not refused.
  const CalibrationData chart(TARGETS_CHART_24, 7);
  EXPECT_EQ(24u, chart.getTotTargets());
  EXPECT_EQ(TARGETS_CHART_24, chart.getTargetIndex());
  EXPECT_EQ(7u, chart.getTargetVersion());
  // -1 is the uniformity index of a freshly selected set.
  EXPECT_EQ(-1, chart.uniformityTargetIndex);
  EXPECT_TRUE(allEnabled(chart));
  expectTarget(chart.calibrationTargets[0], 11.53720671, 10.48547264, 7.645313484, "chart 0");
  expectTarget(chart.calibrationTargets[18], 83.49719961, 88.14033657, 92.88064868, "chart 18");
  expectTarget(chart.calibrationTargets[23], 3.326148137, 3.490497937, 4.008327316, "chart 23");

  // Versions 0 and 1 of the same index select different tables, both with 24 targets.
  const CalibrationData v0(TARGETS_VERSIONED_SET_24, 0);
  const CalibrationData v1(TARGETS_VERSIONED_SET_24, 1);
  EXPECT_EQ(24u, v1.getTotTargets());
  expectTarget(v0.calibrationTargets[0], 91.504, 96.417, 101.787, "v0 0");
  expectTarget(v0.calibrationTargets[23], 12.465, 8.656, 15.57, "v0 23");
  expectTarget(v1.calibrationTargets[1], 0.532, 0.521, 0.518, "v1 1");
  expectTarget(v1.calibrationTargets[17], 66.839, 71.401, 37.588, "v1 17");

  const CalibrationData set3(TARGETS_SET_3, 0);
  EXPECT_EQ(3u, set3.getTotTargets());
  expectTarget(set3.calibrationTargets[0], 68.1771, 71.7539, 74.1144, "set3 0");
  expectTarget(set3.calibrationTargets[2], 45.9855, 47.3137, 35.3237, "set3 2");
}

// A default record is TARGETS_NONE with version 0 and zeroed measures, but its targets still carry
// D65/2°.
TEST(CalibrationData, NoSetAndUnknownIndicesHoldNoTargets) {
  const CalibrationData none;
  EXPECT_EQ(0u, none.getTotTargets());
  EXPECT_EQ(TARGETS_NONE, none.getTargetIndex());
  EXPECT_EQ(0u, none.getTargetVersion());
  EXPECT_EQ(-1, none.uniformityTargetIndex);
  EXPECT_TRUE(allEnabled(none));
  EXPECT_EQ(0, none.deviceMeasures[5].adc2);
  EXPECT_TRUE(none.calibrationTargets[5].illuminantObserver == d65TwoDegree);
  EXPECT_EQ(0, none.calibrationTargetMeasures.white.adc1);
  // Each of these indices falls back to TARGETS_NONE with no targets, yet the given version 3 is
  // kept.
  for (int index : {5, -2, 4, 1000}) {
    const CalibrationData d(static_cast<CalibrationTargetIndex>(index), 3);
    EXPECT_EQ(TARGETS_NONE, d.getTargetIndex()) << index;
    EXPECT_EQ(0u, d.getTotTargets()) << index;
    EXPECT_EQ(3u, d.getTargetVersion()) << index;
  }
}

// The versioned set has two versions; a device's 4-bit field can name 16.
TEST(CalibrationData, VersionedSetRefusesVersionsItDoesNotHave) {
  // Versions 2, 15 and the largest unsigned value are all refused; thrownText returns the thrown
  // message.
  for (unsigned int version : {2u, 15u, 0xFFFFFFFFu}) {
    EXPECT_EQ("Not a valid target version",
              thrownText([&] { CalibrationData(TARGETS_VERSIONED_SET_24, version); }));
  }
}

TEST(CalibrationData, TargetMeasuresHoldTheirPairDatedNow) {
  // DateTime values taken just before and just after construction bracket the pair's date.
  DateTime before;
  // The default pair holds zero counts and zero temperatures.
  const TargetMeasures zero;
  EXPECT_EQ(0, zero.black.adc1);
  EXPECT_EQ(0.0, zero.white.temperature);
  const TargetMeasures pair(ColorADC(1, 2, 3, 20.5), ColorADC(40000, 41000, 42000, 21.5));
  DateTime after;
  EXPECT_EQ(3, pair.black.adc3);
  EXPECT_EQ(41000, pair.white.adc2);
  EXPECT_EQ(21.5, pair.white.temperature);
  // The signs of compare place the pair's date at or after before and at or before after.
  EXPECT_GE(pair.dateTime.compare(before), 0);
  EXPECT_LE(pair.dateTime.compare(after), 0);
}

// Each case is a mask, an index and whether that index's bit is set.
TEST(CalibrationData, EnabledBitsOfTheDeviceMask) {
  const struct {
    unsigned int mask, index;
    bool enabled;
  } cases[] = {{5, 0, true},
               {5, 1, false},
               {5, 2, true},
               {1, 32, true},
               {0x80000000u, 31, true},
               {0x80000000u, 63, true},
               {0x7FFFFFFFu, 31, false},
               {0, 7, false}};
  // The check is static and needs no record.
  for (const auto& c : cases) {
    EXPECT_EQ(c.enabled, CalibrationData::checkTargetEnabledFromEEPROMData(c.mask, c.index))
        << c.mask << " bit " << c.index;
  }
}

TEST(CalibrationData, DeviceMeasuresMustMatchTheTargetCount) {
  // Three targets, so only a count of 3 is accepted.
  CalibrationData d(TARGETS_SET_3, 0);
  ColorADC measures[24];
  bool enabled[24];
  for (int i = 0; i < 24; ++i) {
    measures[i] = ColorADC(i, 2 * i, 3 * i, 25.0);
    enabled[i] = i != 1;
  }
  // A copy kept to show that the refused call changed nothing.
  const CalibrationData before = d;
  // 24 measures against 3 targets throws before anything is written.
  EXPECT_EQ("Measures mismatch", thrownText([&] { d.setDeviceMeasures(measures, enabled, 24); }));
  EXPECT_TRUE(sameData(before, d));

  // Only the first three measures and flags are taken.
  d.setDeviceMeasures(measures, enabled, 3);
  // Slot 2 holds ColorADC(2, 4, 6, 25.0), so adc2 is 4.
  EXPECT_EQ(4, d.deviceMeasures[2].adc2);
  EXPECT_FALSE(d.targetEnabled[1]);
  EXPECT_TRUE(d.targetEnabled[2]);
  EXPECT_EQ(0, d.deviceMeasures[3].adc1);  // past the count: unchanged

  // A count written directly past the record's capacity is refused too.
  d.totTargets = 40;
  // Here the count equals totTargets, yet 40 is past the 32 slots, so the call is still refused.
  ColorADC many[40];
  bool manyEnabled[40] = {};
  EXPECT_EQ("Measures mismatch", thrownText([&] { d.setDeviceMeasures(many, manyEnabled, 40); }));
}

TEST(CalibrationData, WithoutATargetFileTheFileSetIsEmpty) {
  // The folder is fresh and empty, so no target file exists and the file set holds nothing.
  ScopedWorkingFolder folder;
  CalibrationData d(TARGETS_FROM_FILE, 0);
  EXPECT_EQ(TARGETS_FROM_FILE, d.getTargetIndex());
  EXPECT_EQ(0u, d.getTotTargets());
  // With no file, the loaders return 0 and nullptr rather than throwing.
  EXPECT_EQ(0u, d.loadNumTargetFromFile());
  EXPECT_EQ(nullptr, d.loadColorXYZFromFile());
}

// One target per line feed; tokens 4 to 6 are X, Y, Z, separated by runs of commas, blanks and
// tabs; a carriage return before the line feed is not part of the line.
TEST(CalibrationData, ReadsTheTargetFile) {
  ScopedWorkingFolder folder;
  folder.write("calibrationTarget.ini",
               "7, T07, 0, 88.10, 92.72, 101.35\n"
               "1,A1,x,41.2,43.0,45.1\n"
               "  1 \t A1\t\t x   41.2 ,\t43.0  45.1  seventh token\n"
               "2, B2, y, 10.5, 11.5, 12.5\r\n"
               "3, C3, z, warm, 5e1, -2\n"
               "4, last line without a line feed, 9, 9, 9");
  // The version passed in is kept even for the file set.
  CalibrationData d(TARGETS_FROM_FILE, 4);
  ASSERT_EQ(5u, d.getTotTargets());
  EXPECT_EQ(4u, d.getTargetVersion());
  expectTarget(d.calibrationTargets[0], 88.10, 92.72, 101.35, "spaced commas");
  expectTarget(d.calibrationTargets[1], 41.2, 43.0, 45.1, "single commas");
  expectTarget(d.calibrationTargets[2], 41.2, 43.0, 45.1, "blanks and tabs");
  expectTarget(d.calibrationTargets[3], 10.5, 11.5, 12.5, "CRLF");
  // "warm" reads as 0 and "5e1" reads as 50.
  expectTarget(d.calibrationTargets[4], 0.0, 50.0, -2.0, "not a number reads 0");

  // The loaders read the file again; the returned array belongs to the caller and is freed with
  // delete[].
  EXPECT_EQ(5u, d.loadNumTargetFromFile());
  std::unique_ptr<ColorXYZ[]> loaded(d.loadColorXYZFromFile());
  ASSERT_NE(nullptr, loaded);
  expectTarget(loaded[3], 10.5, 11.5, 12.5, "loaded CRLF");
}

// Only line feeds end targets: a last line without one is dropped, and CR LF counts once.
TEST(CalibrationData, CountsLineFeedsOnly) {
  ScopedWorkingFolder folder;
  const std::string line = "1, A, a, 1.0, 2.0, 3.0";
  folder.write("calibrationTarget.ini", line + "\n" + line + "\n" + line + "\n");
  EXPECT_EQ(3u, CalibrationData(TARGETS_FROM_FILE, 0).getTotTargets());
  folder.write("calibrationTarget.ini", line + "\n" + line + "\n" + line);
  EXPECT_EQ(2u, CalibrationData(TARGETS_FROM_FILE, 0).getTotTargets());
  folder.write("calibrationTarget.ini", line + "\r\n" + line + "\r\n");
  EXPECT_EQ(2u, CalibrationData(TARGETS_FROM_FILE, 0).getTotTargets());
}

// A folder at the target file's path is a target file that cannot be opened: no targets and no
// error, as for a missing file.
TEST(CalibrationData, AFolderAtTheTargetFilePathGivesNoTargets) {
  ScopedWorkingFolder folder;
  // A directory takes the file's name, so opening it as a file fails.
  std::filesystem::create_directory(folder.file("calibrationTarget.ini"));
  unsigned int targets = 99;
  // An empty message means nothing was thrown.
  EXPECT_EQ("",
            thrownText([&] { targets = CalibrationData(TARGETS_FROM_FILE, 0).getTotTargets(); }));
  EXPECT_EQ(0u, targets);
}

// The record holds 32 targets, and a line held at most 62 characters: lines past either limit
// would otherwise be written past the record or read as the next target.
TEST(CalibrationData, RefusesTargetFilesItCannotHold) {
  ScopedWorkingFolder folder;
  const std::string line = "1, A, a, 1.0, 2.0, 3.0";
  // 22 characters of target plus 40 blanks make exactly 62.
  const std::string line62 = "1, A, a, 1.0, 2.0, 3.0" + std::string(40, ' ');
  ASSERT_EQ(62u, line62.size());
  const struct {
    const char* what;
    std::string text;
    const char* error;
    unsigned int targets;
  } cases[] = {
      {"32 lines", lines(32, line), "", 32},
      {"33 lines", lines(33, line), "Too many calibration targets", 0},
      {"62 characters", line62 + "\n", "", 1},
      {"62 characters and CR", line62 + "\r\n", "", 1},
      {"63 characters", line62 + "x\n", "Calibration target line too long", 0},
      {"five tokens", "1, A, a, 1.0, 2.0\n", "Calibration target line incomplete", 0},
      {"empty line", line + "\n\n", "Calibration target line incomplete", 0},
      // The longest file 32 targets make: 32 lines of 62 characters with CR LF, then a last
      // line without a line feed, which is no target. One byte more is not read as a target.
      {"longest file", lines(32, line62 + "\r") + line62 + "\r", "", 32},
      {"one byte more", lines(32, line62 + "\r") + line62 + "\rx",
       "Calibration target line too long", 0},
      {"a million line feeds", std::string(1000000, '\n'), "Too many calibration targets", 0},
  };
  // Every case rewrites the same file; targets stays 0 whenever construction throws.
  for (const auto& c : cases) {
    folder.write("calibrationTarget.ini", c.text);
    unsigned int targets = 0;
    EXPECT_EQ(c.error,
              thrownText([&] { targets = CalibrationData(TARGETS_FROM_FILE, 0).getTotTargets(); }))
        << c.what;
    EXPECT_EQ(c.targets, targets) << c.what;
  }
}

// A target file that never ends (a link to /dev/zero) is read only as far as 32 targets reach.
TEST(CalibrationData, AnEndlessTargetFileIsReadOnlyAsFarAsTargetsReach) {
  ScopedWorkingFolder folder;
  // /dev/zero gives NUL bytes with no line feed, so the first line passes 62 characters and
  // reading stops there.
  std::filesystem::create_symlink("/dev/zero", folder.file("calibrationTarget.ini"));
  const char* const tooLong = "Calibration target line too long";
  EXPECT_EQ(tooLong, thrownText([] { CalibrationData(TARGETS_FROM_FILE, 0); }));
  CalibrationData none;
  EXPECT_EQ(tooLong, thrownText([&] { none.loadNumTargetFromFile(); }));
  // Both loaders stop at the same limit; delete[] frees the array in case one were returned.
  EXPECT_EQ(tooLong, thrownText([&] { delete[] none.loadColorXYZFromFile(); }));
}

// Assignment selects the set again: references come from the tables, not from the source.
TEST(CalibrationData, AssignmentSelectsAgainWhileCopyKeepsEverything) {
  CalibrationData source(TARGETS_CHART_24, 0);
  fillMeasures(source, 0);
  // A changed target in the source shows whether assignment copies targets or selects them again.
  source.calibrationTargets[4] =
      ColorXYZ(1, 2, 3, ColorIlluminantObserver(ILLUMINANT_A, OBSERVER_10_DEG));

  // The copy constructor keeps the changed target and every other field.
  const CalibrationData copy(source);
  EXPECT_TRUE(sameData(source, copy));

  // The destination starts as a different set, so its count and index must also change.
  CalibrationData assigned(TARGETS_SET_3, 0);
  assigned = source;
  EXPECT_EQ(24u, assigned.totTargets);
  EXPECT_EQ(TARGETS_CHART_24, assigned.targetIndex);
  // Slot 4 is back at the chart's table value, not the source's (1, 2, 3) under A/10°.
  expectTarget(assigned.calibrationTargets[4], 24.82131665, 24.52535727, 44.45343786, "reselected");
  for (int i = 0; i < 24; ++i) {
    EXPECT_EQ(source.deviceMeasures[i].adc1, assigned.deviceMeasures[i].adc1);
    EXPECT_EQ(source.targetEnabled[i], assigned.targetEnabled[i]);
  }
  EXPECT_EQ(2, assigned.uniformityTargetIndex);
  EXPECT_EQ(40000, assigned.calibrationTargetMeasures.white.adc1);
  EXPECT_EQ(5, assigned.currentTargetMeasures.black.adc1);
  // Measure dates are copied, not taken anew.
  EXPECT_EQ(0, assigned.calibrationTargetMeasures.dateTime.compare(
                   source.calibrationTargetMeasures.dateTime));
}

TEST(CalibrationData, SelfAssignmentKeepsFlagsAndUniformityIndex) {
  CalibrationData d(TARGETS_VERSIONED_SET_24, 1);
  fillMeasures(d, 7);
  const CalibrationData before = d;
  CalibrationData& same = d;
  // Assigning through a reference to itself must not reset the flags that fillMeasures set.
  d = same;
  EXPECT_TRUE(sameData(before, d));
  EXPECT_FALSE(d.targetEnabled[1]);
  EXPECT_EQ(2, d.uniformityTargetIndex);
}

// The target file changed since the source selected it: the assignment fails, and the
// destination is left exactly as it was.
TEST(CalibrationData, FailedAssignmentLeavesTheDestinationAsItWas) {
  ScopedWorkingFolder folder;
  const std::string line = "1, A, a, 1.0, 2.0, 3.0";
  folder.write("calibrationTarget.ini", lines(4, line));
  CalibrationData source(TARGETS_FROM_FILE, 0);
  fillMeasures(source, 3);
  // The file now has 5 lines; selecting again gives 5 targets against the source's 4 measures.
  folder.write("calibrationTarget.ini", lines(5, line));

  CalibrationData destination(TARGETS_CHART_24, 0);
  fillMeasures(destination, 9);
  const CalibrationData before = destination;
  EXPECT_EQ("Measures mismatch", thrownText([&] { destination = source; }));
  EXPECT_TRUE(sameData(before, destination));

  // Reselection itself fails on 33 lines, before any measures are taken.
  folder.write("calibrationTarget.ini", lines(33, line));
  EXPECT_EQ("Too many calibration targets", thrownText([&] { destination = source; }));
  EXPECT_TRUE(sameData(before, destination));

  // A count written directly past the capacity can't be assigned either.
  CalibrationData corrupt(TARGETS_CHART_24, 0);
  // A count past the 32 slots is refused, just as setDeviceMeasures refuses it.
  corrupt.totTargets = 40;
  EXPECT_EQ("Measures mismatch", thrownText([&] { destination = corrupt; }));
  EXPECT_TRUE(sameData(before, destination));
}
