// The snapshot's defaults, its shared databases, its date-time and its two static queries.

#include "krx520_interface_project_lib/LogData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "CountingDatabase.h"

using namespace krx520_interface_project_lib;

namespace {

// Compares exactly with zero and the default pair. A new snapshot's selected slots must all pass,
// so each slot starts tagged D65/2 rather than with its own slot's pair.
bool isDefaultColor(const huemetry::ColorXYZ& c) {
  return c.X == 0 && c.Y == 0 && c.Z == 0 &&
         c.illuminantObserver.illuminant == huemetry::ILLUMINANT_D65 &&
         c.illuminantObserver.observer == huemetry::OBSERVER_2_DEG;
}

}  // namespace

TEST(LogData, NewSnapshotHoldsTheDefaults) {
  const LogData d;
  EXPECT_EQ(-1, d.operationType);
  // operationType starts at -1. That value has no text of its own and gets the fallback text, and
  // the text dump shows it as 4294967295.
  EXPECT_STREQ("Undo last operation", LogData::logOperationTypeToString(d.operationType));
  EXPECT_EQ(0u, d.allMeasureCounter);
  EXPECT_FALSE(d.xyzMeasureSelectedAvailable || d.xyzReferenceSelectedAvailable ||
               d.measureAvailable || d.referenceAvailable || d.averageEnabled);
  EXPECT_EQ(0u, d.measureCurrentlyDisplayed);
  EXPECT_EQ(0u, d.referenceCurrentlyDisplayed);
  ASSERT_NE(nullptr, d.measureDatabase);
  ASSERT_NE(nullptr, d.referenceDatabase);
  EXPECT_NE(d.measureDatabase.get(), d.referenceDatabase.get());
  EXPECT_TRUE(d.measureDatabase->isEmpty());
  // The reference database of a new snapshot is checked by its group count of 1, not by isEmpty as
  // the measure one is.
  EXPECT_EQ(1u, d.referenceDatabase->getTotGroups());
  for (const char* field : {d.measureDatabaseFileName, d.referenceDatabaseFileName,
                            d.measureColorName, d.referenceColorName}) {
    EXPECT_STREQ("", field);
  }
  for (const huemetry::ColorXYZ* c :
       {&d.xyzMeasure, &d.xyzMeasureSrgb, &d.xyzReference, &d.xyzReferenceSrgb}) {
    EXPECT_TRUE(isDefaultColor(*c));
  }
  for (const huemetry::ColorXYZ& c : d.measuresForAverage) EXPECT_TRUE(isDefaultColor(c));
  for (const huemetry::ColorXYZ& c : d.xyzMeasureSelected.spaces) EXPECT_TRUE(isDefaultColor(c));

  // The class thresholds start at 1, 2 and 3, and classesGraphRange starts with the same three
  // values. coordinatesGraphRange starts at 5 on every axis.
  const double distClassTh[3] = {1, 2, 3};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(distClassTh[i], d.distClassTh[i]);
    EXPECT_EQ(distClassTh[i], d.classesGraphRange[i]);
    EXPECT_EQ(5.0, d.coordinatesGraphRange[i]);
  }
  EXPECT_EQ(5.0, d.classificationTh);
  EXPECT_EQ(0, d.averageCount);
  EXPECT_EQ(2, d.averageCountTot);
  EXPECT_EQ(4, d.comboBoxIlluminantIndex);
  EXPECT_EQ(1, d.comboBoxObserverIndex);
  EXPECT_EQ(1, d.comboBoxMeasureColorSpaceIndex);
  EXPECT_EQ(1, d.comboBoxReferenceColorSpaceIndex);
  EXPECT_EQ(0, d.comboBoxColorCheckGroupIndex);
  EXPECT_EQ(0, d.comboBoxFormulationGroupIndex);
  // There are five nearest slots and five classification slots. Classification indexes start at
  // -1, while nearest indexes start at 0.
  for (unsigned i = 0; i < 5; ++i) {
    EXPECT_EQ(0, d.databaseNearestIndex[i]);
    EXPECT_EQ(0.0, d.databaseNearestDistance[i]);
    EXPECT_EQ(-1, d.databaseClassificationIndex[i]);
    EXPECT_EQ(0.0, d.databaseClassificationDistance[i]);
  }
  EXPECT_EQ(0, d.colorCheckMode);
  // Each of the two color-check rows has coordinates 6, 7, 7 and minimums of zero. Its only
  // nonzero maximum is in the first column: 2 for row 0 and 4 for row 1, and colorCheckGraphRange
  // repeats these two.
  const double thresholdMax[2][3] = {{2, 0, 0}, {4, 0, 0}};
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(6, d.colorCheckThresholdCoordinate[row][0]);
    EXPECT_EQ(7, d.colorCheckThresholdCoordinate[row][1]);
    EXPECT_EQ(7, d.colorCheckThresholdCoordinate[row][2]);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(0.0, d.colorCheckThresholdMin[row][i]);
      EXPECT_EQ(thresholdMax[row][i], d.colorCheckThresholdMax[row][i]);
    }
  }
  EXPECT_EQ(2.0, d.colorCheckGraphRange[0]);
  EXPECT_EQ(4.0, d.colorCheckGraphRange[1]);
  EXPECT_EQ(0, d.graphRangeMode);
}

// Several codes share a text, such as 12, 14 and 16. The listed codes 3, 5, 27, 29, -1 and the
// most negative int all get the fallback text.
TEST(LogData, OperationTexts) {
  const struct {
    int type;
    const char* text;
  } cases[] = {
      {0, "Remove last measure retrieved"},
      {3, "Undo last operation"},
      {4, "Undo loaded project"},
      {5, "Undo last operation"},
      {12, "Restore measure database"},
      {13, "Restore reference database"},
      {14, "Restore measure database"},
      {16, "Restore measure database"},
      {17, "Restore reference database"},
      {18, "Remove color from classification pool"},
      {21, "Restore previous colour group"},
      {22, "Restore previous illuminat"},
      {27, "Undo last operation"},
      {28, "Restore formulation selection"},
      {29, "Undo last operation"},
      {-1, "Undo last operation"},
      {-2147483647 - 1, "Undo last operation"},
  };
  // Plain ints are cast so that values outside the enumerators, such as INT_MIN, reach the
  // function. The code is streamed so a failure names it.
  for (const auto& c : cases) {
    EXPECT_STREQ(c.text, LogData::logOperationTypeToString(static_cast<LogOperationType>(c.type)))
        << c.type;
  }
}

// Only the part after the last dot counts, and only in all-lower or all-upper case. A dot inside a
// folder name, a trailing dot, no dot, an empty path and a null pointer all give
// FILE_TYPE_NOT_VALID.
TEST(LogData, FileTypeFromTheLastDotOfThePath) {
  const struct {
    const char* path;
    FileType type;
  } cases[] = {
      {"project.kpj", FILE_TYPE_KPJ},       {"/home/user/PROJECT.KPJ", FILE_TYPE_KPJ},
      {"snapshot.bin", FILE_TYPE_BIN},      {"SNAPSHOT.BIN", FILE_TYPE_BIN},
      {"x.y.txt", FILE_TYPE_TXT},           {"DUMP.TXT", FILE_TYPE_TXT},
      {"project.Kpj", FILE_TYPE_NOT_VALID}, {"snapshot.bin2", FILE_TYPE_NOT_VALID},
      {"project.dat", FILE_TYPE_NOT_VALID}, {"project", FILE_TYPE_NOT_VALID},
      {"project.", FILE_TYPE_NOT_VALID},    {"folder.kpj/project", FILE_TYPE_NOT_VALID},
      {"./kpj", FILE_TYPE_NOT_VALID},       {"", FILE_TYPE_NOT_VALID},
      {nullptr, FILE_TYPE_NOT_VALID},
  };
  for (const auto& c : cases) {
    // A null path is printed as "null" because a null char pointer cannot be streamed.
    EXPECT_EQ(c.type, LogData::getFileTypeFromExtension(c.path)) << (c.path ? c.path : "null");
  }
}

// Each CountingDatabase appends its name to ended when it is destroyed. The vector therefore shows
// how many databases ended, and in what order, as shared holders let go.
TEST(LogData, CopiesShareTheDatabasesAndEachEndsOnce) {
  std::vector<std::string> ended;
  {
    LogData first;
    first.measureDatabase = shareColorDatabase(new CountingDatabase("measure", ended));
    first.referenceDatabase = shareColorDatabase(new CountingDatabase("reference", ended));
    first.allMeasureCounter = 7;
    {
      // The copy holds the very same database objects, so an item added through it stays visible
      // through first after the copy is gone.
      const LogData copy(first);
      EXPECT_EQ(first.measureDatabase.get(), copy.measureDatabase.get());
      EXPECT_EQ(first.referenceDatabase.get(), copy.referenceDatabase.get());
      EXPECT_EQ(7u, copy.allMeasureCounter);
      copy.measureDatabase->addItem(swatchbank::ColorDatabaseItem());
    }
    // The copy is gone; the first snapshot's databases live on, changes included.
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(1u, first.measureDatabase->getTotItems());

    LogData target;
    target.measureDatabase = shareColorDatabase(new CountingDatabase("old measure", ended));
    target.referenceDatabase = shareColorDatabase(new CountingDatabase("old reference", ended));
    target = first;  // gives up its own two, which have no other holder
    EXPECT_EQ(first.measureDatabase.get(), target.measureDatabase.get());
    EXPECT_EQ(7u, target.allMeasureCounter);
    // Exactly the two replaced databases end. Their order is left open, so the test searches for
    // each name instead of comparing a vector.
    ASSERT_EQ(2u, ended.size());
    EXPECT_NE(ended.end(), std::find(ended.begin(), ended.end(), "old measure"));
    EXPECT_NE(ended.end(), std::find(ended.begin(), ended.end(), "old reference"));
    ended.clear();

    // Assigning target to itself through a reference must release nothing, so ended stays empty.
    LogData& same = target;
    target = same;
    EXPECT_TRUE(ended.empty());
    EXPECT_EQ(first.referenceDatabase.get(), target.referenceDatabase.get());
  }
  // Three holders gone; the last one to go ended each database once, measure database first.
  EXPECT_EQ((std::vector<std::string>{"measure", "reference"}), ended);
}

// Self-assignment must keep every kind of member: a char array, a std::string inside the
// selection, a double array and the shared database pointer.
TEST(LogData, SelfAssignmentChangesNothing) {
  LogData d;
  std::strcpy(d.measureColorName, "Ocra 12");
  d.formulationFormSelection.firstText = "product";
  d.distClassTh[1] = 2.5;
  swatchbank::ColorDatabaseInterface* measure = d.measureDatabase.get();
  LogData& same = d;
  d = same;
  EXPECT_STREQ("Ocra 12", d.measureColorName);
  EXPECT_EQ("product", d.formulationFormSelection.firstText);
  EXPECT_EQ(2.5, d.distClassTh[1]);
  EXPECT_EQ(measure, d.measureDatabase.get());
  // A use count of 1 shows that self-assignment left no extra holder behind.
  EXPECT_EQ(1, d.measureDatabase.use_count());
}

TEST(LogData, DateTimeIsLocalTimeWithFullYearAndMonthFromOne) {
  // With TZ set to UTC and reread by tzset, local time equals gmtime. The expected fields
  // therefore come from gmtime_r of the same second.
  setenv("TZ", "UTC", 1);
  tzset();
  // The snapshot reads the clock between before and after. Fields are compared only when both fall
  // in the same second, with up to three tries.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::time_t before = std::time(nullptr);
    LogData d;
    const std::time_t after = std::time(nullptr);
    if (before != after) continue;  // a second boundary fell in between: take another
    std::tm expected{};
    gmtime_r(&before, &expected);
    // The snapshot stores the full year and a month counted from 1. For 2025-03-07, gmtime gives
    // 125 and 2 where the snapshot holds 2025 and 3.
    EXPECT_EQ(expected.tm_year + 1900, d.dateTime.tm_year);
    EXPECT_EQ(expected.tm_mon + 1, d.dateTime.tm_mon);
    EXPECT_EQ(expected.tm_mday, d.dateTime.tm_mday);
    EXPECT_EQ(expected.tm_hour, d.dateTime.tm_hour);
    EXPECT_EQ(expected.tm_min, d.dateTime.tm_min);
    EXPECT_EQ(expected.tm_sec, d.dateTime.tm_sec);

    // Each snapshot keeps its own date-time.
    LogData other(d);
    // The copy's year is overwritten and then refreshed by setCurrTime, and d's day is changed
    // afterwards. The checks show each snapshot has its own date-time and that setCurrTime reads
    // the clock again.
    other.dateTime.tm_year = 1999;
    other.setCurrTime();
    d.dateTime.tm_mday = 31;
    EXPECT_EQ(expected.tm_year + 1900, other.dateTime.tm_year);
    EXPECT_EQ(31, d.dateTime.tm_mday);
    return;
  }
  // Reached only when all three tries straddled a second boundary.
  FAIL() << "no construction within one second";
}
