// Project load and save: the layout chosen by the writer's version, the old fixed layout read
// from hand-laid files, and the answers to missing, foreign and refused projects.

#include "krx520_interface_project_lib/KRX520InterfaceProject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "ProjectTestSupport.h"
#include "swatchbank/SwatchbankException.h"

using namespace krx520_interface_project_lib;
using huemetry::ColorXYZ;

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A database file as the database library writes it, for a database of `count` items.
std::string databaseFile(const PrivateTmpdir& tmp, const std::string& prefix, unsigned count) {
  swatchbank::ColorDatabaseInterface* db = databaseWithItems(prefix, count);
  const std::string path = tmp.file(prefix + ".cdb");
  db->saveToFile(path.c_str());
  db->destroy();
  const std::string bytes = readFile(path);
  std::remove(path.c_str());
  return bytes;
}

// An old-layout project of writer version major.minor, every field distinct, cut after
// `keep` bytes.
std::string oldLayoutFile(std::uint32_t major, std::uint32_t minor, const std::string& measureDb,
                          const std::string& referenceDb, std::size_t keep = std::string::npos) {
  Bytes b;
  b.u32(0x5A3B7391).u32(major).u32(minor).u32(3).u32(4);
  b.i32(2019).i32(11).i32(4).i32(16).i32(45).i32(30);  // 20: date-time
  b.i32(123);                                          // 44: allMeasureCounter
  b.i32(7);                                            // 48: averageCount
  b.i32(5);                                            // 52: averageEnabled, not 0 = true
  b.i32(9);                                            // 56: averageCountTot
  b.i32(2).i32(3).i32(6).i32(4).i32(8);                // 60 to 76: selection-box indexes
  b.i32(1).i32(2).i32(3).i32(4).i32(5);                // 80: databaseNearestIndex
  b.i32(100).i32(200).i32(300).i32(400).i32(500);      // 100: databaseNearestDistance
  b.i32(-1).i32(0).i32(-1).i32(7).i32(-1);             // 120: databaseClassificationIndex
  b.i32(1500).i32(0).i32(-250).i32(0).i32(1);          // 140: databaseClassificationDistance
  b.i32(1250).i32(2500).i32(3750);                     // 160: distClassTh
  b.i32(4125);                                         // 172: classificationTh
  b.text("Vecchio rosso", 32);                         // 176: measureColorName
  b.i32(11);                                           // 208: measureCurrentlyDisplayed
  b.raw(std::string(32, 'R'));                         // 212: referenceColorName, no zero
  b.i32(12);                                           // 244: referenceCurrentlyDisplayed
  b.i32(41246).i32(21267).i32(1933);                   // 248: xyzMeasure
  b.i32(1).i32(2).i32(3);                              // 260: xyzMeasureSrgb
  for (int slot = 0; slot < 16; ++slot) b.i32(slot * 1000).i32(500).i32(-slot);  // 272
  b.i32(1);                              // 464: xyzMeasureSelectedAvailable
  b.i32(0);                              // 468: measureAvailable
  b.i32(95047).i32(100000).i32(108883);  // 472: xyzReference
  b.i32(-4).i32(-5).i32(-6);             // 484: xyzReferenceSrgb
  for (int slot = 0; slot < 16; ++slot) b.i32(7).i32(slot).i32(9);  // 496
  b.i32(-3);                                              // 688: xyzReferenceSelectedAvailable
  b.i32(1);                                               // 692: referenceAvailable
  b.raw(std::string(2048, '\x5A'));                       // 696: skipped
  b.text("C:\\colori\\misure.cdb", 256).u32(0xFFFFFFFF);  // 2744
  b.text("riferimenti.cdb", 256).zeros(4);                // 3004
  b.u32(static_cast<std::uint32_t>(measureDb.size())).raw(measureDb);      // 3264
  b.u32(static_cast<std::uint32_t>(referenceDb.size())).raw(referenceDb);  // 3268 + n
  return b.str().substr(0, keep);
}

// A snapshot whose fields that the old layout lacks hold values of their own.
void markFieldsTheOldLayoutLacks(LogData& d) {
  d.comboBoxObserverIndex = 0;
  d.measuresForAverage[10] = ColorXYZ(1, 2, 3, {});
  d.xyzMeasure.illuminantObserver = {huemetry::ILLUMINANT_F2, huemetry::OBSERVER_10_DEG};
  d.colorCheckMode = 3;
  d.coordinatesGraphRange[0] = 9;
  d.graphRangeMode = 1;
  d.formulationFormSelection.firstText = "kept";
}

void expectFieldsTheOldLayoutLacksKept(const LogData& d) {
  EXPECT_EQ(0, d.comboBoxObserverIndex);
  EXPECT_EQ(2.0, d.measuresForAverage[10].Y);
  EXPECT_EQ(huemetry::ILLUMINANT_F2, d.xyzMeasure.illuminantObserver.illuminant);
  EXPECT_EQ(huemetry::OBSERVER_10_DEG, d.xyzMeasure.illuminantObserver.observer);
  EXPECT_EQ(3, d.colorCheckMode);
  EXPECT_EQ(9.0, d.coordinatesGraphRange[0]);
  EXPECT_EQ(1, d.graphRangeMode);
  EXPECT_EQ("kept", d.formulationFormSelection.firstText);
}

}  // namespace

TEST(KRX520InterfaceProject, StartsEmptyWithTheLibraryVersion) {
  const KRX520InterfaceProject project;
  EXPECT_EQ(nullptr, project.logData);
  EXPECT_EQ(nullptr, project.file);
  EXPECT_EQ("", project.projectPath);
  EXPECT_FALSE(project.oldFormat);
  EXPECT_EQ(kKitMajor, project.libVersion.major);
  EXPECT_EQ(kKitRevision, project.libVersion.revision);
}

TEST(KRX520InterfaceProject, SavesAndLoadsTheRecordLayout) {
  PrivateTmpdir tmp;
  LogData saved;
  saved.allMeasureCounter = 31;
  saved.averageCount = 4;
  saved.measureDatabase = shareColorDatabase(databaseWithItems("m", 2));
  KRX520InterfaceProject project;
  const std::string path = tmp.file("saved.kpj");
  project.saveProject(path.c_str(), &saved);
  EXPECT_EQ(path, project.projectPath);
  EXPECT_EQ(-1, saved.operationType);

  LogData loaded;
  project.oldFormat = true;
  project.loadProject(path.c_str(), &loaded);
  EXPECT_FALSE(project.oldFormat);
  EXPECT_EQ(&loaded, project.logData);
  EXPECT_EQ(nullptr, project.file);
  EXPECT_EQ(OPERATION_UNDO_LOADED_PROJECT, loaded.operationType);
  EXPECT_STREQ("Undo loaded project", LogData::logOperationTypeToString(loaded.operationType));
  EXPECT_EQ(31u, loaded.allMeasureCounter);
  EXPECT_EQ(0, loaded.averageCount);
  EXPECT_EQ(2u, loaded.measureDatabase->getTotItems());
  EXPECT_EQ(std::set<std::string>{"saved.kpj"}, tmp.entries());

  // A copy shares the snapshot pointer and keeps the path.
  const KRX520InterfaceProject copy(project);
  EXPECT_EQ(&loaded, copy.logData);
  EXPECT_EQ(path, copy.projectPath);
}

TEST(KRX520InterfaceProject, TheWritersVersionChoosesTheLayout) {
  PrivateTmpdir tmp;
  const std::string measureDb = databaseFile(tmp, "misure", 2);
  const std::string referenceDb = databaseFile(tmp, "riferimenti", 1);
  const struct {
    std::uint32_t major, minor;
    bool old;
  } cases[] = {{1, 10, true},  {1, 0, true},   {0, 10, true},
               {1, 11, false}, {0, 11, false}, {2, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    const std::string path =
        tmp.write("old.kpj", oldLayoutFile(c.major, c.minor, measureDb, referenceDb));
    LogData d;
    markFieldsTheOldLayoutLacks(d);
    KRX520InterfaceProject project;
    if (!c.old) {
      // Read as records, the same bytes make no sense: the first record code is 0xE3.
      EXPECT_EQ("Invalid LogData code", thrownText([&] { project.loadProject(path.c_str(), &d); }));
      EXPECT_FALSE(project.oldFormat);
      continue;
    }
    project.loadProject(path.c_str(), &d);
    EXPECT_TRUE(project.oldFormat);
    EXPECT_EQ(OPERATION_UNDO_LOADED_PROJECT, d.operationType);
    EXPECT_EQ(2019, d.dateTime.tm_year);
    EXPECT_EQ(11, d.dateTime.tm_mon);
    EXPECT_EQ(4, d.dateTime.tm_mday);
    EXPECT_EQ(16, d.dateTime.tm_hour);
    EXPECT_EQ(45, d.dateTime.tm_min);
    EXPECT_EQ(30, d.dateTime.tm_sec);
    EXPECT_EQ(123u, d.allMeasureCounter);
    EXPECT_EQ(7, d.averageCount);
    EXPECT_TRUE(d.averageEnabled);
    EXPECT_EQ(9, d.averageCountTot);
    EXPECT_EQ(2, d.comboBoxColorCheckGroupIndex);
    EXPECT_EQ(3, d.comboBoxFormulationGroupIndex);
    EXPECT_EQ(6, d.comboBoxIlluminantIndex);
    EXPECT_EQ(4, d.comboBoxMeasureColorSpaceIndex);
    EXPECT_EQ(8, d.comboBoxReferenceColorSpaceIndex);
    EXPECT_EQ(5, d.databaseNearestIndex[4]);
    EXPECT_EQ(0.3, d.databaseNearestDistance[2]);
    EXPECT_EQ(7, d.databaseClassificationIndex[3]);
    EXPECT_EQ(-0.25, d.databaseClassificationDistance[2]);
    EXPECT_EQ(1.25, d.distClassTh[0]);
    EXPECT_EQ(3.75, d.distClassTh[2]);
    EXPECT_EQ(4.125, d.classificationTh);
    EXPECT_STREQ("Vecchio rosso", d.measureColorName);
    EXPECT_EQ(11u, d.measureCurrentlyDisplayed);
    EXPECT_EQ(std::string(31, 'R'), d.referenceColorName);
    EXPECT_EQ(12u, d.referenceCurrentlyDisplayed);
    EXPECT_EQ(41.246, d.xyzMeasure.X);
    EXPECT_EQ(1.933, d.xyzMeasure.Z);
    EXPECT_EQ(0.003, d.xyzMeasureSrgb.Z);
    for (unsigned slot = 0; slot < 16; ++slot) {
      const ColorXYZ& m = d.xyzMeasureSelected.spaces[slot];
      EXPECT_EQ(slot, m.X);
      EXPECT_EQ(-static_cast<double>(slot) / 1000, m.Z);
      EXPECT_EQ(static_cast<int>(slot / 2), m.illuminantObserver.illuminant);
      EXPECT_EQ(static_cast<int>(slot % 2), m.illuminantObserver.observer);
      EXPECT_EQ(slot / 1000.0, d.xyzReferenceSelected.spaces[slot].Y);
    }
    EXPECT_TRUE(d.xyzMeasureSelectedAvailable);
    EXPECT_FALSE(d.measureAvailable);
    EXPECT_EQ(95.047, d.xyzReference.X);
    EXPECT_EQ(-0.006, d.xyzReferenceSrgb.Z);
    EXPECT_TRUE(d.xyzReferenceSelectedAvailable);
    EXPECT_TRUE(d.referenceAvailable);
    EXPECT_STREQ("C:\\colori\\misure.cdb", d.measureDatabaseFileName);
    EXPECT_STREQ("riferimenti.cdb", d.referenceDatabaseFileName);
    // The measure database comes first.
    ASSERT_EQ(2u, d.measureDatabase->getTotItems());
    EXPECT_STREQ("misure 1", d.measureDatabase->getItem(1).name);
    ASSERT_EQ(1u, d.referenceDatabase->getTotItems());
    EXPECT_STREQ("riferimenti 0", d.referenceDatabase->getItem(0).name);
    expectFieldsTheOldLayoutLacksKept(d);
  }
  EXPECT_EQ(std::set<std::string>{"old.kpj"}, tmp.entries());
}

TEST(KRX520InterfaceProject, AnOldLayoutCutShortLoadsWhatItHolds) {
  PrivateTmpdir tmp;
  const std::string db = emptyDatabaseFile();
  const struct {
    std::size_t keep;
    unsigned allMeasureCounter;
    bool nameRead;
  } cases[] = {{20, 0, false},    {46, 0, false},           {48, 123, false},
               {200, 123, false}, {2744 + 259, 123, false}, {3264 + 2, 123, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keep);
    const std::string path = tmp.write("cut.kpj", oldLayoutFile(1, 10, db, db, c.keep));
    LogData d;
    markFieldsTheOldLayoutLacks(d);
    d.measureDatabase->addItem(swatchbank::ColorDatabaseItem());
    KRX520InterfaceProject project;
    project.loadProject(path.c_str(), &d);
    EXPECT_TRUE(project.oldFormat);
    EXPECT_EQ(OPERATION_UNDO_LOADED_PROJECT, d.operationType);
    EXPECT_EQ(c.allMeasureCounter, d.allMeasureCounter);
    EXPECT_EQ(c.nameRead ? "C:\\colori\\misure.cdb" : "", std::string(d.measureDatabaseFileName));
    EXPECT_EQ(1u, d.measureDatabase->getTotItems());
    expectFieldsTheOldLayoutLacksKept(d);
  }
  // Inside an embedded database the count promises more than is left: refused.
  const std::string path = tmp.write("cut.kpj", oldLayoutFile(1, 10, db, db, 3264 + 4 + 100));
  LogData d;
  KRX520InterfaceProject project;
  EXPECT_EQ("Incomplete read", thrownText([&] { project.loadProject(path.c_str(), &d); }));
  EXPECT_EQ(nullptr, project.file);
  EXPECT_EQ(std::set<std::string>{"cut.kpj"}, tmp.entries());
}

TEST(KRX520InterfaceProject, MissingForeignAndRefusedProjects) {
  PrivateTmpdir tmp;
  KRX520InterfaceProject project;
  LogData d;
  d.allMeasureCounter = 5;

  const std::string missing = tmp.file("missing.kpj");
  EXPECT_EQ("Can't open project file for load!",
            thrownText([&] { project.loadProject(missing.c_str(), &d); }));
  EXPECT_EQ(missing, project.projectPath);
  EXPECT_EQ(-1, d.operationType);

  for (const std::string& bytes :
       {std::string("PK\x03\x04 not a project", 19), std::string("\x91\x73\x3B", 3),
        std::string("\x91\x73\x3B\x5A\x02\x00", 6)}) {
    const std::string foreign = tmp.write("foreign.kpj", bytes);
    EXPECT_EQ("Not a valid project header",
              thrownText([&] { project.loadProject(foreign.c_str(), &d); }));
    EXPECT_EQ(nullptr, project.file);
    EXPECT_EQ(5u, d.allMeasureCounter);
    EXPECT_EQ(-1, d.operationType);
  }

  // A database locked with a password refuses to be replaced: the database library's own error.
  LogData saved;
  saved.allMeasureCounter = 9;
  const std::string path = tmp.file("p.kpj");
  project.saveProject(path.c_str(), &saved);
  d.referenceDatabase->setPassword("chiave");
  d.referenceDatabase->setReadOnly(true, "");
  try {
    project.loadProject(path.c_str(), &d);
    ADD_FAILURE() << "the locked database was replaced";
  } catch (const swatchbank::SwatchbankException& e) {
    EXPECT_STREQ("Wrong database password", e.what());
  }
  EXPECT_EQ(9u, d.allMeasureCounter);  // records before the database were read
  EXPECT_EQ(-1, d.operationType);
  EXPECT_EQ(nullptr, project.file);

  // Old layout with the same lock: the same error.
  const std::string old =
      tmp.write("old.kpj", oldLayoutFile(1, 10, emptyDatabaseFile(), emptyDatabaseFile()));
  EXPECT_EQ("Wrong database password", thrownText([&] { project.loadProject(old.c_str(), &d); }));
  EXPECT_TRUE(project.oldFormat);

  EXPECT_EQ("Not a valid log file name",
            thrownText([&] { project.saveProject(tmp.file("p.Kpj").c_str(), &saved); }));
  EXPECT_EQ(tmp.file("p.Kpj"), project.projectPath);
  EXPECT_EQ((std::set<std::string>{"foreign.kpj", "p.kpj", "old.kpj"}), tmp.entries());
}
