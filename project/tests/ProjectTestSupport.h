#pragma once
// What the project file tests share: little-endian fixtures laid down byte by byte (the empty
// database file and the old-layout project as their formats define them, the record offsets of
// a written project), a private $TMPDIR per test, the text of what an operation throws, a
// filled snapshot and a description of everything a load may change, and a snapshot date-time
// that does not depend on the clock.

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "krx520_interface_project_lib/LogData.h"
#include "krx_testing/TemporaryFolder.h"
#include "swatchbank/ColorDatabaseFactory.h"
#include "swatchbank/ColorDatabaseInterface.h"

// Bytes of a fixture, little-endian, written without the code under test.
class Bytes {
 public:
  Bytes& u8(unsigned value) {
    bytes_.push_back(static_cast<char>(value & 0xFF));
    return *this;
  }
  Bytes& u32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) u8((value >> (8 * i)) & 0xFF);
    return *this;
  }
  Bytes& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
  Bytes& f64(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    u32(static_cast<std::uint32_t>(bits));
    return u32(static_cast<std::uint32_t>(bits >> 32));
  }
  Bytes& zeros(std::size_t count) {
    bytes_.append(count, '\0');
    return *this;
  }
  Bytes& text(const std::string& value, std::size_t field) {
    bytes_ += value;
    return zeros(field - value.size());
  }
  Bytes& raw(const std::string& value) {
    bytes_ += value;
    return *this;
  }
  // A color of the record format: X, Y, Z in thousandths, then the pair numbers.
  Bytes& color(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t illuminant,
               std::int32_t observer) {
    return i32(x).i32(y).i32(z).i32(illuminant).i32(observer);
  }
  std::size_t size() const { return bytes_.size(); }
  const std::string& str() const { return bytes_; }

 private:
  std::string bytes_;
};

// The database file of a new, empty database: 588 bytes, magic DB 73 3B 5A, flags 0, scale
// 1000, no items, one group named "default group", the three markers.
inline std::string emptyDatabaseFile() {
  Bytes b;
  b.u32(0x5A3B73DB).u8(0).u8(0).u8(0xE8).u8(0x03).u8(0).u8(0).u8(1);
  b.zeros(32 + 21).u32(0x11FF11FF).text("default group", 32).zeros(15 * 32);
  b.u32(0x33AA33AA).u32(0xFFFFFFFF);
  return b.str();
}

constexpr std::uint32_t kKitMajor = KIT_VERSION_MAJOR, kKitMinor = KIT_VERSION_MINOR,
                        kKitBuild = KIT_VERSION_BUILD, kKitRevision = KIT_VERSION_REVISION;

// A temporary folder that is also $TMPDIR while the test runs, so that the test can see every
// temporary file the library makes (and that none is left).
class PrivateTmpdir : public krx_testing::TemporaryFolder {
 public:
  PrivateTmpdir() {
    const char* old = getenv("TMPDIR");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("TMPDIR", path().c_str(), 1);
  }
  ~PrivateTmpdir() {
    if (hadOld_) {
      setenv("TMPDIR", old_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  // The names in the folder.
  std::set<std::string> entries() const {
    std::set<std::string> names;
    if (DIR* dir = opendir(path().c_str())) {
      while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
      }
      closedir(dir);
    }
    return names;
  }

 private:
  bool hadOld_ = false;
  std::string old_;
};

// Loads `bytes` as a binary snapshot into `d` through an in-memory file.
inline void loadBytes(krx520_interface_project_lib::LogData& d, const std::string& bytes) {
  std::FILE* file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  ASSERT_NE(nullptr, file);
  try {
    d.loadFromFileBIN(file);
  } catch (...) {
    std::fclose(file);
    throw;
  }
  std::fclose(file);
}

// The what() text of the exception `action` throws, or "" when it throws none.
template <typename Action>
std::string thrownText(Action&& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Runs `action`, which must not wait for anything (a FIFO's writer, more bytes). Should it still
// run after 30 s, `release` is called to end what it waits for, and the test fails: a fault
// shows as a failure, not a hang, and no time is asserted.
template <typename Action, typename Release>
void withoutWaiting(Action&& action, Release&& release) {
  std::promise<void> done;
  std::atomic<bool> released{false};
  std::thread watchdog([&release, &released, finished = done.get_future()] {
    if (finished.wait_for(std::chrono::seconds(30)) == std::future_status::ready) return;
    released = true;
    release();
  });
  try {
    action();
  } catch (...) {
    done.set_value();
    watchdog.join();
    throw;
  }
  done.set_value();
  watchdog.join();
  EXPECT_FALSE(released) << "it waited until the watchdog released it";
}

// A database of the real library holding `count` items named "<prefix> <i>".
inline swatchbank::ColorDatabaseInterface* databaseWithItems(const std::string& prefix,
                                                             unsigned count) {
  swatchbank::ColorDatabaseInterface* db = swatchbank::createColorDatabase();
  for (unsigned i = 0; i < count; ++i) {
    swatchbank::ColorDatabaseItem item;
    std::snprintf(item.name, sizeof item.name, "%s %u", prefix.c_str(), i);
    item.colorSpaces.spaces[8] = huemetry::ColorXYZ(i + 0.5, 2.0 * i, 3.0, {});
    db->addItem(item);
  }
  return db;
}

// An old-layout project of writer version major.minor, every field distinct, cut after
// `keep` bytes.
inline std::string oldLayoutFile(std::uint32_t major, std::uint32_t minor,
                                 const std::string& measureDb, const std::string& referenceDb,
                                 std::size_t keep = std::string::npos) {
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

// Where the records of a file that this writer writes stand, and their codes, as the record
// format's table gives them for embedded databases of n and m bytes; the last entry is the end
// of the file.
struct RecordAt {
  std::size_t offset;
  unsigned code;
};
inline std::vector<RecordAt> recordsOfAWrittenFile(std::size_t n, std::size_t m) {
  return {
      {20, 0x00},           {45, 0x01},           {50, 0x02},           {55, 0x03},
      {376, 0x04},          {697, 0x05},          {702, 0x06},          {707, 0x07},
      {712, 0x08},          {717, 0x09},          {722, 0x0A},          {727, 0x0B},
      {988, 0x0C},          {1249, 0x0D},         {1270, 0x0E},         {1291, 0x0F},
      {1324, 0x10},         {1345, 0x11},         {1366, 0x12},         {1399, 0x13},
      {2680, 0x14},         {2685, 0x15},         {2690, 0x16},         {2695, 0x17},
      {2700, 0x18},         {2705, 0x19},         {2710, 0x1A},         {2715, 0x1B},
      {2720, 0x1C},         {2725, 0x1D},         {2730, 0x1E},         {2735, 0x1F},
      {2740, 0x20},         {2745, 0x21},         {2766, 0x22},         {2787, 0x23},
      {2808, 0x24},         {2829, 0x25},         {2834, 0x26},         {2859, 0x27},
      {2884, 0x28},         {2909, 0x29},         {2918, 0xA0},         {2923 + n, 0xB0},
      {2928 + n + m, 0xB1}, {3353 + n + m, 0xB2}, {3366 + n + m, 0xB3}, {3371 + n + m, 0x100},
  };
}

// A snapshot in which every field a load may change holds a value no test file holds, and whose
// databases hold items: 5 in the reference database, 3 in the measure database, which is
// locked (without a password).
inline void fillSnapshot(krx520_interface_project_lib::LogData& d) {
  d.operationType = krx520_interface_project_lib::OPERATION_RESTORE_REFERENCE_DATA;
  d.allMeasureCounter = 4242;
  d.xyzMeasureSelected.spaces[3] = huemetry::ColorXYZ(1.25, 2.5, 3.75, {});
  d.xyzReferenceSelected.spaces[12] = huemetry::ColorXYZ(4.5, 5.5, 6.5, {});
  d.xyzMeasureSelectedAvailable = d.measureAvailable = true;
  d.measureCurrentlyDisplayed = 6;
  d.referenceCurrentlyDisplayed = 7;
  std::strcpy(d.measureDatabaseFileName, "filled-measures.cdb");
  std::strcpy(d.referenceDatabaseFileName, "filled-references.cdb");
  d.xyzMeasure = huemetry::ColorXYZ(11.5, 12.5, 13.5, {});
  d.xyzReferenceSrgb = huemetry::ColorXYZ(21.5, 22.5, 23.5, {});
  std::strcpy(d.measureColorName, "filled measure");
  std::strcpy(d.referenceColorName, "filled reference");
  d.measuresForAverage[17] = huemetry::ColorXYZ(31.5, 32.5, 33.5, {});
  d.distClassTh[1] = 8.5;
  d.classificationTh = 9.5;
  d.averageEnabled = true;
  d.averageCount = 3;
  d.averageCountTot = 12;
  d.comboBoxIlluminantIndex = 6;
  d.comboBoxObserverIndex = 0;
  d.comboBoxMeasureColorSpaceIndex = 3;
  d.comboBoxColorCheckGroupIndex = 2;
  d.databaseNearestIndex[2] = 44;
  d.databaseClassificationDistance[4] = 4.5;
  d.dateTime.tm_year = 2001;
  d.dateTime.tm_mon = 2;
  d.dateTime.tm_mday = 3;
  d.colorCheckMode = 5;
  d.colorCheckThresholdCoordinate[0][1] = huemetry::DIFFERENCE_1;
  d.colorCheckThresholdMax[1][1] = 7.5;
  d.colorCheckGraphRange[0] = 6.5;
  d.coordinatesGraphRange[1] = 2.5;
  d.graphRangeMode = 1;
  d.formulationFormSelection.firstText = "filled first";
  d.formulationFormSelection.thirdText = "filled third";
  d.formulationFormSelection.lab = huemetry::ColorLab(40, 5, -5, {});
  d.formulationFormSelection.rawValue = 0x1122334455667788ull;
  d.referenceDatabase =
      krx520_interface_project_lib::shareColorDatabase(databaseWithItems("filled r", 5));
  d.measureDatabase =
      krx520_interface_project_lib::shareColorDatabase(databaseWithItems("filled m", 3));
  d.measureDatabase->addGroup("filled group");
  d.measureDatabase->setReadOnly(true, "");
}

// The database as text: its lock, flag, password, groups and items.
inline std::string describeDatabase(swatchbank::ColorDatabaseInterface* db) {
  if (db == nullptr) return "no database\n";
  char text[64] = {};
  db->getPassword(text);
  std::string out = std::string(db->isReadOnly() ? "locked" : "unlocked") +
                    (db->isFlagged() ? " flagged" : "") + " password \"" + text + "\" groups";
  for (unsigned g = 0; g < db->getTotGroups(); ++g) {
    db->getGroupName(g, text);
    out += std::string(" \"") + text + "\"";
  }
  out += "\n";
  for (unsigned i = 0; i < db->getTotItems(); ++i) {
    const swatchbank::ColorDatabaseItem item = db->getItem(i);
    out += std::string(item.name) + " group " + std::to_string(item.group) + " D65/2 " +
           std::to_string(item.colorSpaces.spaces[8].X) + "\n";
  }
  return out;
}

// Everything a load may change in a snapshot, as text: every field (reals exactly, in
// hexadecimal), then the databases.
inline std::string describe(const krx520_interface_project_lib::LogData& d) {
  std::ostringstream out;
  out << std::hexfloat;
  const auto color = [&out](const huemetry::ColorXYZ& c) {
    out << c.X << ' ' << c.Y << ' ' << c.Z << ' ' << c.illuminantObserver.illuminant << ' '
        << c.illuminantObserver.observer << "; ";
  };
  const auto numbers = [&out](const auto& values) {
    for (const auto& value : values) out << value << ' ';
    out << "; ";
  };
  out << d.operationType << ' ' << d.allMeasureCounter << '\n';
  for (const huemetry::ColorXYZ& c : d.xyzMeasureSelected.spaces) color(c);
  for (const huemetry::ColorXYZ& c : d.xyzReferenceSelected.spaces) color(c);
  out << '\n'
      << d.xyzMeasureSelectedAvailable << d.xyzReferenceSelectedAvailable << d.measureAvailable
      << d.referenceAvailable << ' ' << d.measureCurrentlyDisplayed << ' '
      << d.referenceCurrentlyDisplayed << '\n'
      << d.measureDatabaseFileName << '\n'
      << d.referenceDatabaseFileName << '\n';
  for (const huemetry::ColorXYZ* c :
       {&d.xyzMeasure, &d.xyzMeasureSrgb, &d.xyzReference, &d.xyzReferenceSrgb}) {
    color(*c);
  }
  out << d.measureColorName << '|' << d.referenceColorName << '\n';
  for (const huemetry::ColorXYZ& c : d.measuresForAverage) color(c);
  out << '\n';
  numbers(d.distClassTh);
  numbers(d.classesGraphRange);
  out << d.classificationTh << ' ' << d.averageEnabled << ' ' << d.averageCount << ' '
      << d.averageCountTot << ' ' << d.comboBoxIlluminantIndex << ' ' << d.comboBoxObserverIndex
      << ' ' << d.comboBoxMeasureColorSpaceIndex << ' ' << d.comboBoxReferenceColorSpaceIndex << ' '
      << d.comboBoxColorCheckGroupIndex << ' ' << d.comboBoxFormulationGroupIndex << '\n';
  numbers(d.databaseNearestIndex);
  numbers(d.databaseNearestDistance);
  numbers(d.databaseClassificationIndex);
  numbers(d.databaseClassificationDistance);
  const std::tm& t = d.dateTime;
  out << '\n'
      << t.tm_year << '/' << t.tm_mon << '/' << t.tm_mday << ' ' << t.tm_hour << ':' << t.tm_min
      << ':' << t.tm_sec << ' ' << d.colorCheckMode << '\n';
  for (int row = 0; row < 2; ++row) {
    numbers(d.colorCheckThresholdCoordinate[row]);
    numbers(d.colorCheckThresholdMin[row]);
    numbers(d.colorCheckThresholdMax[row]);
  }
  numbers(d.colorCheckGraphRange);
  numbers(d.coordinatesGraphRange);
  const blendstore::FormulationFormSelection& s = d.formulationFormSelection;
  out << d.graphRangeMode << '\n'
      << s.firstText << '|' << s.secondText << '|' << s.thirdText << '|' << s.lab.L << ' '
      << s.lab.a << ' ' << s.lab.b << ' ' << s.lab.illuminantObserver.illuminant << ' '
      << s.lab.illuminantObserver.observer << ' ' << s.rawValue << '\n';
  out << "reference " << describeDatabase(d.referenceDatabase.get());
  out << "measure " << describeDatabase(d.measureDatabase.get());
  return out.str();
}

// A project whose measure database holds `items` items, saved in `tmp` as `name`.
inline std::string savedProject(const PrivateTmpdir& tmp, const std::string& name, unsigned items) {
  krx520_interface_project_lib::LogData saved;
  saved.allMeasureCounter = 17;
  saved.measureDatabase =
      krx520_interface_project_lib::shareColorDatabase(databaseWithItems("m", items));
  const std::string path = tmp.file(name);
  saved.saveToFile(path.c_str());
  return path;
}

// Stamps the snapshot 2025/03/07 09:05:01, so that its texts and files do not depend on the clock.
inline void fixDateTime(krx520_interface_project_lib::LogData& d) {
  d.dateTime.tm_year = 2025;
  d.dateTime.tm_mon = 3;
  d.dateTime.tm_mday = 7;
  d.dateTime.tm_hour = 9;
  d.dateTime.tm_min = 5;
  d.dateTime.tm_sec = 1;
}
