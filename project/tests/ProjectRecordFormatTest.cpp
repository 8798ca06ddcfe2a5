// The record format of a snapshot: the file a new snapshot makes, laid down byte by byte; the
// round trip of every field; the encodings; the reader's answers to unusual files; and the
// file-level save and load.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

#include "CountingDatabase.h"
#include "ProjectTestSupport.h"
#include "krx520_interface_project_lib/LogData.h"
#include "platform/FileReplacement.h"
#include "swatchbank/ColorDatabaseException.h"

using namespace krx520_interface_project_lib;
using huemetry::ColorXYZ;

namespace {

// The file of a new snapshot with two empty databases, as the format's table lays it out.
Bytes newSnapshotFile() {
  const std::string db = emptyDatabaseFile();
  Bytes b;
  b.u32(0x5A3B7391).u32(kKitMajor).u32(kKitMinor).u32(kKitBuild).u32(kKitRevision);
  b.u8(0x00).i32(2025).i32(3).i32(7).i32(9).i32(5).i32(1);
  b.u8(0x01).i32(-1);
  b.u8(0x02).i32(0);
  for (unsigned code : {0x03, 0x04}) {
    b.u8(code);
    for (int slot = 0; slot < 16; ++slot) b.color(0, 0, 0, 4, 0);  // as the slots hold them
  }
  for (unsigned code = 0x05; code <= 0x0A; ++code) b.u8(code).i32(0);
  b.u8(0x0B).zeros(260).u8(0x0C).zeros(260);
  b.u8(0x0D).color(0, 0, 0, 4, 0).u8(0x0E).color(0, 0, 0, 4, 0);
  b.u8(0x0F).zeros(32);
  b.u8(0x10).color(0, 0, 0, 4, 0).u8(0x11).color(0, 0, 0, 4, 0);
  b.u8(0x12).zeros(32);
  b.u8(0x13);
  for (int i = 0; i < 64; ++i) b.color(0, 0, 0, 4, 0);
  b.u8(0x14).i32(1000).u8(0x15).i32(2000).u8(0x16).i32(3000).u8(0x17).i32(5000);
  b.u8(0x18).i32(0).u8(0x19).i32(0).u8(0x1A).i32(2);
  b.u8(0x1B).i32(4).u8(0x1C).i32(1).u8(0x1D).i32(1).u8(0x1E).i32(1);
  b.u8(0x1F).i32(0).u8(0x20).i32(0);
  b.u8(0x21).zeros(20).u8(0x22).zeros(20);
  b.u8(0x23);
  for (int i = 0; i < 5; ++i) b.i32(-1);
  b.u8(0x24).zeros(20);
  b.u8(0x25).i32(0);
  b.u8(0x26).i32(6).i32(7).i32(7).i32(6).i32(7).i32(7);
  b.u8(0x27).zeros(24);
  b.u8(0x28).i32(2000).i32(0).i32(0).i32(4000).i32(0).i32(0);
  b.u8(0x29).i32(2000).i32(4000);
  b.u8(0xA0).u32(static_cast<std::uint32_t>(db.size())).raw(db);
  b.u8(0xB0).u32(static_cast<std::uint32_t>(db.size())).raw(db);
  // The selection: three empty texts, its L*a*b* (0, 0, 0) at D65/2 as XYZ doubles and pair
  // numbers, zero raw bytes.
  const ColorXYZ selection = huemetry::ColorLab().toXYZ();
  b.u8(0xB1).zeros(256).f64(selection.X).f64(selection.Y).f64(selection.Z).i32(4).i32(0);
  b.zeros(128 + 8);
  b.u8(0xB2).i32(5000).i32(5000).i32(5000);
  b.u8(0xB3).i32(0);
  return b;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string header() {
  return Bytes()
      .u32(0x5A3B7391)
      .u32(kKitMajor)
      .u32(kKitMinor)
      .u32(kKitBuild)
      .u32(kKitRevision)
      .str();
}

// A database that cannot save itself.
class UnsavableDatabase final : public CountingDatabase {
 public:
  using CountingDatabase::CountingDatabase;
  void saveToFile(const char*) override {
    throw ColorDatabaseExceptions::ColorDatabaseException(5);
  }
};

// A database that cannot load itself from a file, but takes another's contents.
class CopyingDatabase final : public CountingDatabase {
 public:
  using CountingDatabase::CountingDatabase;
  void loadFromFile(const char*) override {
    throw ColorDatabaseExceptions::ColorDatabaseException(5);
  }
  void copyDatabase(ColorDatabaseInterface* source) override {
    copiedItems = source->getTotItems();
  }
  unsigned copiedItems = 0;
};

}  // namespace

TEST(ProjectRecordFormat, ANewSnapshotFileByteByByte) {
  PrivateTmpdir tmp;
  LogData d;
  fixDateTime(d);
  const std::string path = tmp.file("new.kpj");
  d.saveToFile(path.c_str());
  const std::string file = readFile(path);
  const std::string expected = newSnapshotFile().str();

  const std::size_t n = 588, m = 588;
  ASSERT_EQ(3371 + n + m, expected.size());  // the fixture itself holds the stated size
  ASSERT_EQ(expected.size(), file.size());
  EXPECT_EQ(std::string("\x91\x73\x3B\x5A", 4), file.substr(0, 4));
  // Every record's code at the offset of the format's table.
  std::vector<RecordAt> records = recordsOfAWrittenFile(n, m);
  records.pop_back();  // the end of the file
  for (const auto& r : records) {
    EXPECT_EQ(r.code, static_cast<unsigned char>(expected[r.offset])) << "fixture at " << r.offset;
    EXPECT_EQ(r.code, static_cast<unsigned char>(file[r.offset])) << "file at " << r.offset;
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != file[i]) {
      ADD_FAILURE() << "first difference at byte " << i;
      break;
    }
  }
  // No temporary folder or database file stays behind.
  EXPECT_EQ(std::set<std::string>{"new.kpj"}, tmp.entries());
}

TEST(ProjectRecordFormat, EveryFieldComesBack) {
  PrivateTmpdir tmp;
  LogData saved;
  saved.operationType = OPERATION_RESTORE_AVERAGE_COUNT;
  saved.allMeasureCounter = 4000000000u;
  saved.xyzMeasureSelected.setColorSpace(ColorXYZ(1.5, 2.25, 3.125, {}),
                                         {huemetry::ILLUMINANT_F11, huemetry::OBSERVER_10_DEG});
  saved.xyzReferenceSelected.setColorSpace(ColorXYZ(7, 8, 9, {}),
                                           {huemetry::ILLUMINANT_A, huemetry::OBSERVER_2_DEG});
  saved.xyzMeasureSelectedAvailable = saved.measureAvailable = true;
  saved.xyzReferenceSelectedAvailable = saved.referenceAvailable = true;
  saved.measureCurrentlyDisplayed = 3;
  saved.referenceCurrentlyDisplayed = 9;
  std::strcpy(saved.measureDatabaseFileName, "/data/measures.cdb");
  std::memset(saved.referenceDatabaseFileName, 'r', LogData::kFileNameSize);  // no zero
  saved.xyzMeasure =
      ColorXYZ(41.246, 21.267, 1.933, {huemetry::ILLUMINANT_C, huemetry::OBSERVER_10_DEG});
  saved.xyzMeasureSrgb =
      ColorXYZ(-0.5, 100, 108.883, {huemetry::ILLUMINANT_D50, huemetry::OBSERVER_2_DEG});
  std::strcpy(saved.measureColorName, "Ocra 12");
  saved.xyzReference = ColorXYZ(12.345, 0, 1, {huemetry::ILLUMINANT_F7, huemetry::OBSERVER_10_DEG});
  saved.xyzReferenceSrgb = ColorXYZ(95.047, 100, 108.883, {});
  std::strcpy(saved.referenceColorName, "Blu\tnotte");
  for (unsigned i = 0; i < 64; ++i) {
    saved.measuresForAverage[i] =
        ColorXYZ(i, i / 8.0, -1.0 * i, {huemetry::ILLUMINANT_F2, huemetry::OBSERVER_2_DEG});
  }
  saved.distClassTh[0] = 0.5;
  saved.distClassTh[2] = 7.125;
  saved.classesGraphRange[1] = 99;  // never saved
  saved.classificationTh = 3.75;
  saved.averageEnabled = true;
  saved.averageCount = 12;
  saved.averageCountTot = 20;
  saved.comboBoxIlluminantIndex = 2;
  saved.comboBoxObserverIndex = 0;
  saved.comboBoxMeasureColorSpaceIndex = 5;
  saved.comboBoxReferenceColorSpaceIndex = 6;
  saved.comboBoxColorCheckGroupIndex = 3;
  saved.comboBoxFormulationGroupIndex = -2;
  for (int i = 0; i < 5; ++i) {
    saved.databaseNearestIndex[i] = 10 + i;
    saved.databaseNearestDistance[i] = 0.25 * i;
    saved.databaseClassificationIndex[i] = 20 - i;
    saved.databaseClassificationDistance[i] = 1.5 + i;
  }
  saved.dateTime.tm_year = 2031;
  saved.dateTime.tm_mon = 12;
  saved.dateTime.tm_mday = 31;
  saved.dateTime.tm_hour = 23;
  saved.dateTime.tm_min = 59;
  saved.dateTime.tm_sec = 58;
  saved.colorCheckMode = 2;
  saved.colorCheckThresholdCoordinate[1][2] = huemetry::DIFFERENCE_2;
  saved.colorCheckThresholdMin[0][1] = -1.25;
  saved.colorCheckThresholdMax[1][2] = 6.5;
  saved.colorCheckGraphRange[1] = 8;
  saved.coordinatesGraphRange[2] = 12.5;
  saved.graphRangeMode = 1;
  saved.formulationFormSelection.firstText = "Base bianca";
  saved.formulationFormSelection.secondText = std::string(127, 's');
  saved.formulationFormSelection.thirdText = "";
  saved.formulationFormSelection.lab = huemetry::ColorLab(
      52.25, -3.5, 10.125, {huemetry::ILLUMINANT_D50, huemetry::OBSERVER_10_DEG});
  saved.formulationFormSelection.rawValue = 0x0123456789ABCDEFull;
  saved.measureDatabase = shareColorDatabase(databaseWithItems("measure", 3));
  saved.referenceDatabase = shareColorDatabase(databaseWithItems("reference", 1));
  saved.referenceDatabase->setPassword("pw");
  saved.referenceDatabase->setReadOnly(true, "");
  const std::string path = tmp.file("project.bin");
  saved.saveToFile(path.c_str());

  LogData loaded;
  swatchbank::ColorDatabaseInterface* loadedMeasure = loaded.measureDatabase.get();
  loaded.classesGraphRange[1] = 42;
  loaded.loadFromFile(path.c_str());

  EXPECT_EQ(OPERATION_RESTORE_AVERAGE_COUNT, loaded.operationType);
  EXPECT_EQ(4000000000u, loaded.allMeasureCounter);
  // The selected colors come back tagged with their own slots' pairs.
  for (unsigned slot = 0; slot < 16; ++slot) {
    const ColorXYZ& m = loaded.xyzMeasureSelected.spaces[slot];
    EXPECT_EQ(static_cast<int>(slot / 2), m.illuminantObserver.illuminant) << slot;
    EXPECT_EQ(static_cast<int>(slot % 2), m.illuminantObserver.observer) << slot;
    EXPECT_EQ(slot == 15 ? 2.25 : 0.0, m.Y) << slot;
    EXPECT_EQ(slot == 0 ? 8.0 : 0.0, loaded.xyzReferenceSelected.spaces[slot].Y) << slot;
  }
  EXPECT_TRUE(loaded.xyzMeasureSelectedAvailable && loaded.measureAvailable &&
              loaded.xyzReferenceSelectedAvailable && loaded.referenceAvailable);
  EXPECT_EQ(3u, loaded.measureCurrentlyDisplayed);
  EXPECT_EQ(9u, loaded.referenceCurrentlyDisplayed);
  EXPECT_STREQ("/data/measures.cdb", loaded.measureDatabaseFileName);
  EXPECT_EQ(std::string(255, 'r'), loaded.referenceDatabaseFileName);  // cut to its field
  EXPECT_DOUBLE_EQ(41.246, loaded.xyzMeasure.X);
  EXPECT_DOUBLE_EQ(1.933, loaded.xyzMeasure.Z);
  EXPECT_EQ(huemetry::ILLUMINANT_C, loaded.xyzMeasure.illuminantObserver.illuminant);
  EXPECT_EQ(huemetry::OBSERVER_10_DEG, loaded.xyzMeasure.illuminantObserver.observer);
  EXPECT_DOUBLE_EQ(-0.5, loaded.xyzMeasureSrgb.X);
  EXPECT_DOUBLE_EQ(108.883, loaded.xyzMeasureSrgb.Z);
  EXPECT_EQ(huemetry::ILLUMINANT_D50, loaded.xyzMeasureSrgb.illuminantObserver.illuminant);
  EXPECT_STREQ("Ocra 12", loaded.measureColorName);
  EXPECT_DOUBLE_EQ(12.345, loaded.xyzReference.X);
  EXPECT_EQ(huemetry::ILLUMINANT_F7, loaded.xyzReference.illuminantObserver.illuminant);
  EXPECT_DOUBLE_EQ(95.047, loaded.xyzReferenceSrgb.X);
  EXPECT_STREQ("Blu\tnotte", loaded.referenceColorName);
  EXPECT_DOUBLE_EQ(7.875, loaded.measuresForAverage[63].Y);
  EXPECT_DOUBLE_EQ(-63, loaded.measuresForAverage[63].Z);
  EXPECT_EQ(huemetry::ILLUMINANT_F2, loaded.measuresForAverage[5].illuminantObserver.illuminant);
  EXPECT_EQ(0.5, loaded.distClassTh[0]);
  EXPECT_EQ(2.0, loaded.distClassTh[1]);
  EXPECT_EQ(7.125, loaded.distClassTh[2]);
  EXPECT_EQ(42, loaded.classesGraphRange[1]);
  EXPECT_EQ(3.75, loaded.classificationTh);
  EXPECT_TRUE(loaded.averageEnabled);
  EXPECT_EQ(0, loaded.averageCount);  // always written as 0
  EXPECT_EQ(20, loaded.averageCountTot);
  EXPECT_EQ(2, loaded.comboBoxIlluminantIndex);
  EXPECT_EQ(0, loaded.comboBoxObserverIndex);
  EXPECT_EQ(5, loaded.comboBoxMeasureColorSpaceIndex);
  EXPECT_EQ(6, loaded.comboBoxReferenceColorSpaceIndex);
  EXPECT_EQ(3, loaded.comboBoxColorCheckGroupIndex);
  EXPECT_EQ(-2, loaded.comboBoxFormulationGroupIndex);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(10 + i, loaded.databaseNearestIndex[i]);
    EXPECT_EQ(0.25 * i, loaded.databaseNearestDistance[i]);
    EXPECT_EQ(20 - i, loaded.databaseClassificationIndex[i]);
    EXPECT_EQ(1.5 + i, loaded.databaseClassificationDistance[i]);
  }
  EXPECT_EQ(2031, loaded.dateTime.tm_year);
  EXPECT_EQ(12, loaded.dateTime.tm_mon);
  EXPECT_EQ(31, loaded.dateTime.tm_mday);
  EXPECT_EQ(23, loaded.dateTime.tm_hour);
  EXPECT_EQ(59, loaded.dateTime.tm_min);
  EXPECT_EQ(58, loaded.dateTime.tm_sec);
  EXPECT_EQ(2, loaded.colorCheckMode);
  EXPECT_EQ(huemetry::DIFFERENCE_2, loaded.colorCheckThresholdCoordinate[1][2]);
  EXPECT_EQ(huemetry::TOTAL_DIFFERENCE, loaded.colorCheckThresholdCoordinate[0][0]);
  EXPECT_EQ(-1.25, loaded.colorCheckThresholdMin[0][1]);
  EXPECT_EQ(6.5, loaded.colorCheckThresholdMax[1][2]);
  EXPECT_EQ(4.0, loaded.colorCheckThresholdMax[1][0]);
  EXPECT_EQ(8.0, loaded.colorCheckGraphRange[1]);
  EXPECT_EQ(12.5, loaded.coordinatesGraphRange[2]);
  EXPECT_EQ(1, loaded.graphRangeMode);
  const blendstore::FormulationFormSelection& s = loaded.formulationFormSelection;
  EXPECT_EQ("Base bianca", s.firstText);
  EXPECT_EQ(std::string(127, 's'), s.secondText);
  EXPECT_EQ("", s.thirdText);
  EXPECT_NEAR(52.25, s.lab.L, 1e-9);  // through XYZ and back in double precision
  EXPECT_NEAR(-3.5, s.lab.a, 1e-9);
  EXPECT_NEAR(10.125, s.lab.b, 1e-9);
  EXPECT_EQ(huemetry::ILLUMINANT_D50, s.lab.illuminantObserver.illuminant);
  EXPECT_EQ(huemetry::OBSERVER_10_DEG, s.lab.illuminantObserver.observer);
  EXPECT_EQ(0x0123456789ABCDEFull, s.rawValue);
  // The databases load into the snapshot's own objects, lock and password included.
  EXPECT_EQ(loadedMeasure, loaded.measureDatabase.get());
  ASSERT_EQ(3u, loaded.measureDatabase->getTotItems());
  EXPECT_STREQ("measure 2", loaded.measureDatabase->getItem(2).name);
  EXPECT_EQ(1u, loaded.referenceDatabase->getTotItems());
  EXPECT_TRUE(loaded.referenceDatabase->isReadOnly());
  EXPECT_TRUE(loaded.referenceDatabase->hasPassword());
  EXPECT_EQ(std::set<std::string>{"project.bin"}, tmp.entries());
}

TEST(ProjectRecordFormat, ScaledValuesAreThousandthsRoundedHalfUp) {
  const struct {
    double value;
    std::int32_t stored;
  } cases[] = {
      {0.0125, 13},
      {-0.0125, -12},
      {1.0004, 1000},
      {1.0005, 1001},
      {-1.0005, -1000},
      {2147483.647, 2147483647},
      {-2147483.648, -2147483647 - 1},
      // Beyond the signed 32-bit range the value is kept as near as it fits; NaN as 0.
      {1e12, 2147483647},
      {-1e12, -2147483647 - 1},
      {std::numeric_limits<double>::infinity(), 2147483647},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    LogData::writeColorCoordinates(
        ColorXYZ(c.value, 0, 0, {huemetry::ILLUMINANT_F7, huemetry::OBSERVER_10_DEG}), file);
    std::fclose(file);
    EXPECT_EQ(Bytes().color(c.stored, 0, 0, 6, 1).str(), std::string(buffer, size)) << c.value;
    std::free(buffer);
  }
  // Read back: divided by 1000, the pair numbers as they stand (even out of range).
  const std::string color = Bytes().color(13, -12, 1000, 9, -1).str();
  std::FILE* file = fmemopen(const_cast<char*>(color.data()), color.size(), "rb");
  const ColorXYZ read = LogData::readColorCoordinates(file);
  std::fclose(file);
  EXPECT_EQ(0.013, read.X);
  EXPECT_EQ(-0.012, read.Y);
  EXPECT_EQ(1.0, read.Z);
  EXPECT_EQ(9, read.illuminantObserver.illuminant);
  EXPECT_EQ(-1, read.illuminantObserver.observer);
}

TEST(ProjectRecordFormat, ReaderAnswersToUnusualFiles) {
  LogData d;
  d.allMeasureCounter = 77;
  // Only the header: nothing changes. Shorter than the header, or another magic: refused.
  loadBytes(d, header());
  EXPECT_EQ(77u, d.allMeasureCounter);
  for (const std::string& bad :
       {std::string(), std::string("\x91\x73\x3B", 3), header().substr(0, 4),
        header().substr(0, 19), Bytes().u32(0x5A3B73DB).zeros(16).str()}) {
    EXPECT_EQ("Not a valid project header", thrownText([&] { loadBytes(d, bad); }));
  }

  // Records in any order and repeated (the later one holds); a missing record leaves its field.
  loadBytes(d, header() + Bytes().u8(0x1A).i32(5).u8(0x02).i32(8).u8(0x1A).i32(6).str());
  EXPECT_EQ(6, d.averageCountTot);
  EXPECT_EQ(8u, d.allMeasureCounter);
  EXPECT_EQ(4, d.comboBoxIlluminantIndex);

  // An unknown code after good records, or a record cut by the end of the file: the records
  // before it are not taken either.
  EXPECT_EQ("Invalid LogData code", thrownText([&] {
              loadBytes(d, header() + Bytes().u8(0x1B).i32(7).u8(0x2A).i32(1).str());
            }));
  EXPECT_EQ(4, d.comboBoxIlluminantIndex);
  for (const std::string& cut : {Bytes().u8(0x1C).i32(3).u8(0x0F).raw("Cut").str(),
                                 Bytes().u8(0x1C).i32(3).u8(0xB3).u8(1).u8(0).str()}) {
    EXPECT_EQ("Incomplete read", thrownText([&] { loadBytes(d, header() + cut); }));
  }
  EXPECT_EQ(1, d.comboBoxObserverIndex);
  EXPECT_EQ(0, d.graphRangeMode);

  // graphRangeMode is 1 only for 1; names keep at most 31 characters and their zero.
  loadBytes(d, header() + Bytes().u8(0xB3).i32(1).u8(0x0F).raw(std::string(32, 'x')).str());
  EXPECT_EQ(1, d.graphRangeMode);
  EXPECT_EQ(std::string(31, 'x'), d.measureColorName);
  loadBytes(d, header() + Bytes().u8(0xB3).i32(2).str());
  EXPECT_EQ(0, d.graphRangeMode);

  // A selection text of 128 bytes without a zero is taken whole.
  loadBytes(d,
            header() + Bytes().u8(0xB1).raw(std::string(128, 'a')).zeros(128 + 32 + 128 + 8).str());
  EXPECT_EQ(std::string(128, 'a'), d.formulationFormSelection.firstText);
}

TEST(ProjectRecordFormat, AnEmbeddedDatabaseLargerThanTheFileIsRefused) {
  PrivateTmpdir tmp;
  LogData d;
  d.measureDatabase->addItem(swatchbank::ColorDatabaseItem());
  for (std::uint32_t count : {0xFFFFFFFFu, 589u}) {
    const std::string path =
        tmp.write("big.kpj", header() + Bytes().u8(0xB0).u32(count).raw(emptyDatabaseFile()).str());
    EXPECT_EQ("Incomplete read", thrownText([&] { d.loadFromFile(path.c_str()); })) << count;
  }
  EXPECT_EQ(1u, d.measureDatabase->getTotItems());
  // A count cut by the end of the file is damage as well.
  const std::string cut = tmp.write("cut.kpj", header() + Bytes().u8(0xB0).u8(0x10).str());
  EXPECT_EQ("Incomplete read", thrownText([&] { d.loadFromFile(cut.c_str()); }));
  EXPECT_EQ(1u, d.measureDatabase->getTotItems());
  EXPECT_EQ((std::set<std::string>{"big.kpj", "cut.kpj"}), tmp.entries());
}

// A successful load loads the snapshot's own database objects from the file's bytes once the
// whole file has been read into databases of its own; an object that can't load a file takes
// the contents read with copyDatabase.
TEST(ProjectRecordFormat, ADatabaseThatCannotLoadAFileTakesACopy) {
  PrivateTmpdir tmp;
  const std::string path = savedProject(tmp, "p.kpj", 2);

  std::vector<std::string> ended;
  LogData d;
  auto* copying = new CopyingDatabase("copying", ended);
  d.measureDatabase = shareColorDatabase(copying);
  d.loadFromFile(path.c_str());
  EXPECT_EQ(copying, d.measureDatabase.get());
  EXPECT_EQ(2u, copying->copiedItems);
  EXPECT_EQ(std::set<std::string>{"p.kpj"}, tmp.entries());

  // From the caller's stream, which the load leaves at the project's end whichever way the
  // database came in.
  copying->copiedItems = 0;
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  ASSERT_NE(nullptr, stream);
  d.loadFromFileBIN(stream);
  EXPECT_EQ(2u, copying->copiedItems);
  EXPECT_EQ(static_cast<long>(std::filesystem::file_size(path)), std::ftell(stream));
  std::fclose(stream);
  EXPECT_EQ(std::set<std::string>{"p.kpj"}, tmp.entries());
}

TEST(ProjectRecordFormat, ALockedDatabaseRefusesTheLoad) {
  PrivateTmpdir tmp;
  const std::string path = savedProject(tmp, "p.kpj", 2);

  LogData locked;
  locked.measureDatabase->addItem(swatchbank::ColorDatabaseItem());
  locked.measureDatabase->setPassword("secret");
  locked.measureDatabase->setReadOnly(true, "");
  EXPECT_EQ("Wrong database password", thrownText([&] { locked.loadFromFile(path.c_str()); }));
  EXPECT_EQ(1u, locked.measureDatabase->getTotItems());

  // A file without a measure database leaves it alone, lock and all; a lock without a password
  // gives way as it does to a load of the database itself.
  const std::string noMeasure = tmp.write(
      "r.kpj", header() + Bytes().u8(0x02).i32(31).u8(0xA0).u32(588).str() + emptyDatabaseFile());
  locked.referenceDatabase->addItem(swatchbank::ColorDatabaseItem());
  locked.referenceDatabase->setReadOnly(true, "");
  locked.loadFromFile(noMeasure.c_str());
  EXPECT_EQ(31u, locked.allMeasureCounter);
  EXPECT_EQ(1u, locked.measureDatabase->getTotItems());
  EXPECT_TRUE(locked.measureDatabase->isReadOnly());
  EXPECT_EQ(0u, locked.referenceDatabase->getTotItems());
  EXPECT_FALSE(locked.referenceDatabase->isReadOnly());
  EXPECT_EQ((std::set<std::string>{"p.kpj", "r.kpj"}), tmp.entries());
}

// The database file of `items` blank items as the database format lays it out: the empty
// file's head with that count, each 564-byte record of zeros scrambled with the mask 0x5C3A96E1,
// then the end marker. `counted` overrides the count in the head.
std::string blankDatabaseFile(unsigned items, unsigned counted) {
  std::string file = emptyDatabaseFile();
  file[8] = static_cast<char>(counted & 0xFF);
  file[9] = static_cast<char>(counted >> 8);
  const std::string end = file.substr(584);
  file.resize(584);
  const std::string maskWord = Bytes().u32(0x5C3A96E1).str();
  for (std::size_t word = 0; word < items * 564u / 4; ++word) file += maskWord;
  return file + end;
}

std::size_t openDescriptors() {
  return static_cast<std::size_t>(std::distance(
      std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// An embedded database reaches the database library whole and alone, whether the project is a
// file on disk or another stream, however much of it the library reads; the records after it
// are read from where it ends.
TEST(ProjectRecordFormat, AnEmbeddedDatabaseReachesTheDatabaseLibraryWhole) {
  struct Case {
    const char* what;
    std::string database;
    bool locked;  // the target refuses the load before reading anything
    const char* thrown;
    unsigned items;  // in the target afterwards: its one item stays when the load fails
  };
  const std::size_t morethanAPipe = 2 << 20;
  const Case cases[] = {
      {"larger than a pipe holds", blankDatabaseFile(2000, 2000), false, "", 2000},
      {"bytes after the end marker", emptyDatabaseFile() + std::string(morethanAPipe, 'x'), false,
       "", 0},
      {"a head that counts more items than follow", blankDatabaseFile(3, 4), false,
       "Not a valid database file", 1},
      {"a head that counts a negative number", blankDatabaseFile(0, 0x8000), false,
       "Not a valid database file", 1},
      {"refused unread by a locked database", blankDatabaseFile(2000, 2000), true,
       "Wrong database password", 1},
  };
  PrivateTmpdir tmp;
  const std::size_t descriptors = openDescriptors();
  for (const Case& c : cases) {
    const std::string bytes =
        header() + Bytes().u8(0xB0).u32(static_cast<std::uint32_t>(c.database.size())).str() +
        c.database + Bytes().u8(0x0F).text("after", 32).str();
    const std::string path = tmp.write("p.kpj", bytes);
    for (const bool onDisk : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (onDisk ? ", on disk" : ", in memory"));
      LogData d;
      d.measureDatabase->addItem(swatchbank::ColorDatabaseItem());
      if (c.locked) {
        d.measureDatabase->setPassword("secret");
        d.measureDatabase->setReadOnly(true, "");
      }
      EXPECT_EQ(c.thrown, thrownText([&] {
                  if (onDisk) {
                    d.loadFromFile(path.c_str());
                  } else {
                    loadBytes(d, bytes);
                  }
                }));
      EXPECT_EQ(c.items, d.measureDatabase->getTotItems());
      EXPECT_STREQ(c.thrown[0] == '\0' ? "after" : "", d.measureColorName);
    }
  }
  EXPECT_EQ(descriptors, openDescriptors());
  EXPECT_EQ(std::set<std::string>{"p.kpj"}, tmp.entries());
}

TEST(ProjectRecordFormat, FileNamesChooseTheForm) {
  PrivateTmpdir tmp;
  LogData d;
  for (const char* name : {"p.Kpj", "p.dat", "p"}) {
    const std::string path = tmp.file(name);
    EXPECT_EQ("Not a valid log file name", thrownText([&] { d.saveToFile(path.c_str()); }));
    EXPECT_EQ("Not a valid log file name", thrownText([&] { d.loadFromFile(path.c_str()); }));
  }
  EXPECT_TRUE(tmp.entries().empty());
  EXPECT_EQ("Can't open file for load",
            thrownText([&] { d.loadFromFile(tmp.file("none.kpj").c_str()); }));
  const std::string folder = tmp.file("folder.kpj");
  mkdir(folder.c_str(), 0700);
  EXPECT_EQ("Can't open file for load", thrownText([&] { d.loadFromFile(folder.c_str()); }));
  rmdir(folder.c_str());
  EXPECT_EQ("Can't open file for save",
            thrownText([&] { d.saveToFile((tmp.file("no folder") + "/p.kpj").c_str()); }));

  // A text dump is written; loading it reads nothing.
  const std::string dump = tmp.file("dump.TXT");
  d.saveToFile(dump.c_str());
  EXPECT_EQ(0u, readFile(dump).find("KRX520_INTERFACE_PROJECT\nVERSION "));
  d.allMeasureCounter = 5;
  d.loadFromFile(dump.c_str());
  EXPECT_EQ(5u, d.allMeasureCounter);
}

// A snapshot file may come through a FIFO (or a pipe): it is opened once, and its databases,
// larger than the pipe holds, come through whole.
TEST(ProjectRecordFormat, LoadFromFileReadsAFifo) {
  PrivateTmpdir tmp;
  const std::string project = readFile(savedProject(tmp, "p.kpj", 300));
  const std::string fifo = tmp.file("fifo.kpj");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::thread writer([&fifo, &project] {
    // A reader that stops early makes the writing fail with EPIPE, not end the process.
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
    const int descriptor = open(fifo.c_str(), O_WRONLY);
    if (descriptor < 0) return;
    for (std::size_t written = 0; written < project.size();) {
      const ssize_t piece = write(descriptor, project.data() + written, project.size() - written);
      if (piece <= 0) break;
      written += static_cast<std::size_t>(piece);
    }
    close(descriptor);
  });
  LogData d;
  withoutWaiting([&] { EXPECT_EQ("", thrownText([&] { d.loadFromFile(fifo.c_str()); })); },
                 [&fifo] {
                   // A reader waiting for a writer, or a writer for a reader, goes on.
                   for (const int mode : {O_WRONLY, O_RDONLY}) {
                     const int descriptor = open(fifo.c_str(), mode | O_NONBLOCK);
                     if (descriptor >= 0) close(descriptor);
                   }
                 });
  writer.join();
  EXPECT_EQ(17u, d.allMeasureCounter);
  ASSERT_EQ(300u, d.measureDatabase->getTotItems());
  EXPECT_STREQ("m 299", d.measureDatabase->getItem(299).name);
  EXPECT_EQ((std::set<std::string>{"p.kpj", "fifo.kpj"}), tmp.entries());
}

TEST(ProjectRecordFormat, AFailedSaveKeepsThePreviousFile) {
  PrivateTmpdir tmp;
  const std::string path = tmp.write("keep.kpj", "previous project");
  chmod(path.c_str(), 0640);
  std::vector<std::string> ended;
  {
    LogData d;
    d.referenceDatabase = shareColorDatabase(new UnsavableDatabase("unsavable", ended));
    EXPECT_EQ("Can't open requested database file",
              thrownText([&] { d.saveToFile(path.c_str()); }));

    LogData longText;
    longText.formulationFormSelection.thirdText = std::string(128, 't');
    EXPECT_THROW(longText.saveToFile(path.c_str()), std::length_error);
    EXPECT_EQ("previous project", readFile(path));

    // A save that succeeds replaces it, keeping its permissions.
    longText.formulationFormSelection.thirdText.pop_back();
    longText.saveToFile(path.c_str());
    EXPECT_EQ(0u, readFile(path).find("\x91\x73\x3B\x5A"));
    struct stat info {};
    stat(path.c_str(), &info);
    EXPECT_EQ(0640u, info.st_mode & 0777);
  }
  EXPECT_EQ(std::set<std::string>{"keep.kpj"}, tmp.entries());
}

// A database whose saveToFile tells whether it writes into a scratch folder, whose files are not
// flushed to the disk; it writes an empty database there.
class ScratchCheckingDatabase final : public CountingDatabase {
 public:
  ScratchCheckingDatabase(std::vector<std::string>& ended, std::vector<bool>& scratch)
      : CountingDatabase("checking", ended), scratch_(scratch) {}
  void saveToFile(const char* path) override {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    scratch_.push_back(krx_platform::isScratchFolder(folder.c_str()));
    std::ofstream(path, std::ios::binary) << emptyDatabaseFile();
  }

 private:
  std::vector<bool>& scratch_;
};

// The database file of a save lives no longer than the save: it is made in a scratch folder, so
// that it is not flushed to the disk as the project file is.
TEST(ProjectRecordFormat, TheTemporaryDatabaseFileIsNotFlushed) {
  PrivateTmpdir tmp;
  std::vector<std::string> ended;
  std::vector<bool> scratch;
  {
    LogData d;
    d.measureDatabase = shareColorDatabase(new ScratchCheckingDatabase(ended, scratch));
    d.saveToFile(tmp.file("p.kpj").c_str());
  }
  EXPECT_EQ(std::vector<bool>{true}, scratch);
  EXPECT_EQ(std::set<std::string>{"p.kpj"}, tmp.entries());
}

TEST(ProjectRecordFormat, TemporaryPathsAndFileSizes) {
  PrivateTmpdir tmp;
  char path[64];
  LogData::getFilePathInTempFolder(sizeof path, path, "db.cdb");
  EXPECT_EQ(tmp.path() + "/db.cdb", path);
  const std::size_t exact = tmp.path().size() + 1 + 6 + 1;
  ASSERT_LE(exact, sizeof path);
  LogData::getFilePathInTempFolder(static_cast<unsigned>(exact), path, "db.cdb");
  EXPECT_EQ("Temporary file path too long", thrownText([&] {
              LogData::getFilePathInTempFolder(static_cast<unsigned>(exact - 1), path, "db.cdb");
            }));
  // A null buffer or name is the caller's mistake, not a path too long: the text names it.
  try {
    LogData::getFilePathInTempFolder(sizeof path, nullptr, "db.cdb");
    ADD_FAILURE() << "a null buffer was taken";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(nullptr, std::strstr(e.what(), "path"));
  }
  try {
    LogData::getFilePathInTempFolder(sizeof path, path, nullptr);
    ADD_FAILURE() << "a null name was taken";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(nullptr, std::strstr(e.what(), "fileName"));
  }
  setenv("TMPDIR", "/var/tmp/", 1);
  LogData::getFilePathInTempFolder(sizeof path, path, "x");
  EXPECT_STREQ("/var/tmp/x", path);
  unsetenv("TMPDIR");
  LogData::getFilePathInTempFolder(sizeof path, path, "x");
  EXPECT_STREQ("/tmp/x", path);

  std::FILE* empty = std::fopen(tmp.write("empty", "").c_str(), "rb");
  EXPECT_EQ("Invalid file size", thrownText([&] { LogData::getFileSize(empty); }));
  std::fclose(empty);
  std::FILE* file = std::fopen(tmp.write("five", "12345").c_str(), "rb");
  std::fgetc(file);
  EXPECT_EQ(5, LogData::getFileSize(file));
  EXPECT_EQ('1', std::fgetc(file));
  std::fclose(file);
}

TEST(ProjectRecordFormat, EmbeddedDatabaseHelpersAndNullDatabases) {
  PrivateTmpdir tmp;
  swatchbank::ColorDatabaseInterface* source = databaseWithItems("s", 2);
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* file = open_memstream(&buffer, &size);
  LogData::writeProjectDatabase(source, file);
  std::fclose(file);
  source->destroy();
  const std::string bytes(buffer, size);
  std::free(buffer);
  ASSERT_EQ(4u + 588 + 2 * 564, bytes.size());
  EXPECT_EQ(Bytes().u32(588 + 2 * 564).str(), bytes.substr(0, 4));

  swatchbank::ColorDatabaseInterface* target = swatchbank::createColorDatabase();
  file = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  LogData::readProjectDatabase(target, file);
  std::fclose(file);
  EXPECT_EQ(2u, target->getTotItems());
  target->destroy();

  LogData d;
  d.measureDatabase.reset();
  EXPECT_EQ("NULL pointer operation", thrownText([&] { d.saveToFile(tmp.file("n.kpj").c_str()); }));
  EXPECT_EQ("NULL pointer operation",
            thrownText([&] { LogData::writeProjectDatabase(nullptr, stdout); }));
  EXPECT_TRUE(tmp.entries().empty());
}
