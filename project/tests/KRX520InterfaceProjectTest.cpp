// Project load and save: the layout chosen by the writer's version, the old fixed layout read
// from hand-laid files, and the answers to missing, foreign and refused projects.

#include "krx520_interface_project_lib/KRX520InterfaceProject.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "ProjectTestSupport.h"
#include "swatchbank/SwatchbankException.h"

using namespace krx520_interface_project_lib;
using huemetry::ColorXYZ;

namespace {

// Reads the whole file at `path` as bytes; a file that cannot be opened yields an empty string,
// because the stream iterator then starts at end-of-stream.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A database file as the database library writes it, for a database of `count` items.
std::string databaseFile(const PrivateTmpdir& tmp, const std::string& prefix, unsigned count) {
  // The database is saved to a scratch file in the private folder, read back and removed again, so
  // the folder is left as it was; tests that later compare tmp.entries() rely on that removal.
  swatchbank::ColorDatabaseInterface* db = databaseWithItems(prefix, count);
  const std::string path = tmp.file(prefix + ".cdb");
  db->saveToFile(path.c_str());
  db->destroy();
  const std::string bytes = readFile(path);
  std::remove(path.c_str());
  return bytes;
}

// A snapshot whose fields that the old layout lacks hold values of their own.
void markFieldsTheOldLayoutLacks(LogData& d) {
  // An old-layout load must leave each of these values as set here;
  // expectFieldsTheOldLayoutLacksKept checks the same values field by field, so a change here
  // needs the matching change there.
  d.comboBoxObserverIndex = 0;
  d.measuresForAverage[10] = ColorXYZ(1, 2, 3, {});
  d.xyzMeasure.illuminantObserver = {huemetry::ILLUMINANT_F2, huemetry::OBSERVER_10_DEG};
  d.colorCheckMode = 3;
  d.coordinatesGraphRange[0] = 9;
  d.graphRangeMode = 1;
  d.formulationFormSelection.firstText = "kept";
}

// Each expectation reads back one value set by markFieldsTheOldLayoutLacks; for example,
// measuresForAverage[10] was built with Y = 2, so 2.0 is expected.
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

// The version expected on a default-constructed project is the kit's own major and revision
// constants, not anything read from a file.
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
  // A save records the path on the project and leaves the saved snapshot's operationType at -1.
  project.saveProject(path.c_str(), &saved);
  EXPECT_EQ(path, project.projectPath);
  EXPECT_EQ(-1, saved.operationType);

  LogData loaded;
  loaded.allMeasureCounter = 8;
  swatchbank::ColorDatabaseInterface* const measure = loaded.measureDatabase.get();
  // The copy is taken before the load and shares the measure database object, so the checks after
  // the load show its items changing through the share while its own counter stays 8.
  const LogData undo(loaded);
  // Setting oldFormat beforehand checks that loadProject sets it from the file rather than keeping
  // the earlier value.
  project.oldFormat = true;
  project.loadProject(path.c_str(), &loaded);
  EXPECT_FALSE(project.oldFormat);
  EXPECT_EQ(&loaded, project.logData);
  EXPECT_EQ(nullptr, project.file);
  EXPECT_EQ(OPERATION_UNDO_LOADED_PROJECT, loaded.operationType);
  EXPECT_STREQ("Undo loaded project", LogData::logOperationTypeToString(loaded.operationType));
  EXPECT_EQ(31u, loaded.allMeasureCounter);
  // averageCount is expected back as 0, not the 4 set before the save, so a change that starts
  // keeping it fails here.
  EXPECT_EQ(0, loaded.averageCount);
  EXPECT_EQ(2u, loaded.measureDatabase->getTotItems());
  // The loaded database is the snapshot's own object, so a copy that shares it sees it too;
  // the copy's fields are its own.
  EXPECT_EQ(measure, loaded.measureDatabase.get());
  EXPECT_EQ(measure, undo.measureDatabase.get());
  EXPECT_STREQ("m 1", undo.measureDatabase->getItem(1).name);
  EXPECT_EQ(8u, undo.allMeasureCounter);
  // Only the project file is left: every temporary database file used by the save and the load is
  // gone afterwards.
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
  // Versions 1.10, 1.0 and 0.10 are read as the old fixed layout, while 1.11, 0.11 and 2.0 are
  // read as records; the boundary for majors 0 and 1 lies between minor 10 and 11.
  const struct {
    std::uint32_t major, minor;
    bool old;
  } cases[] = {{1, 10, true},  {1, 0, true},   {0, 10, true},
               {1, 11, false}, {0, 11, false}, {2, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    // Each case rewrites the same old.kpj, so only the header version differs between runs, with
    // the same two database files inside.
    const std::string path =
        tmp.write("old.kpj", oldLayoutFile(c.major, c.minor, measureDb, referenceDb));
    LogData d;
    // Fields marked before the load must survive it; this is checked at the end of each old-layout
    // case.
    markFieldsTheOldLayoutLacks(d);
    KRX520InterfaceProject project;
    if (!c.old) {
      // Read as records, the same bytes make no sense: the first record code is 0xE3.
      EXPECT_EQ("Invalid LogData code", thrownText([&] { project.loadProject(path.c_str(), &d); }));
      // A record read that fails on the first code leaves oldFormat false.
      EXPECT_FALSE(project.oldFormat);
      continue;
    }
    project.loadProject(path.c_str(), &d);
    EXPECT_TRUE(project.oldFormat);
    EXPECT_EQ(OPERATION_UNDO_LOADED_PROJECT, d.operationType);
    // The date fields are compared as stored, with no offset applied: tm_year is 2019 itself.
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
    // The 16 selected slots follow one pattern: slot n has X = n, Z = -n/1000, illuminant n/2 and
    // observer n%2, so slot 5 gives X 5, Z -0.005, illuminant 2, observer 1.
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

TEST(KRX520InterfaceProject, MissingForeignAndRefusedProjects) {
  PrivateTmpdir tmp;
  KRX520InterfaceProject project;
  LogData d;
  d.allMeasureCounter = 5;

  // A missing file still records its path on the project before the failure and leaves the
  // snapshot's operationType at -1.
  const std::string missing = tmp.file("missing.kpj");
  EXPECT_EQ("Can't open project file for load!",
            thrownText([&] { project.loadProject(missing.c_str(), &d); }));
  EXPECT_EQ(missing, project.projectPath);
  EXPECT_EQ(-1, d.operationType);

  // Every byte string here, including ones shorter than a full header, is refused as a bad header,
  // leaving no open file and the snapshot unchanged.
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
  // The lock is on the target's reference database, not the saved one; the load must fail before
  // any record is applied, so allMeasureCounter stays 5 rather than taking the saved 9.
  d.referenceDatabase->setPassword("chiave");
  d.referenceDatabase->setReadOnly(true, "");
  try {
    project.loadProject(path.c_str(), &d);
    ADD_FAILURE() << "the locked database was replaced";
  } catch (const swatchbank::SwatchbankException& e) {
    EXPECT_STREQ("Wrong database password", e.what());
  }
  EXPECT_EQ(5u, d.allMeasureCounter);  // not even the records before the database are taken
  EXPECT_EQ(-1, d.operationType);
  EXPECT_EQ(nullptr, project.file);

  // Old layout with the same lock: the same error.
  const std::string old =
      tmp.write("old.kpj", oldLayoutFile(1, 10, emptyDatabaseFile(), emptyDatabaseFile()));
  // oldFormat is already true when the error comes, so the layout is chosen before the locked
  // database is replaced.
  EXPECT_EQ("Wrong database password", thrownText([&] { project.loadProject(old.c_str(), &d); }));
  EXPECT_TRUE(project.oldFormat);

  // The extension check is case-sensitive: ".Kpj" is refused, yet projectPath still takes the
  // refused name and no file is made.
  EXPECT_EQ("Not a valid log file name",
            thrownText([&] { project.saveProject(tmp.file("p.Kpj").c_str(), &saved); }));
  EXPECT_EQ(tmp.file("p.Kpj"), project.projectPath);
  EXPECT_EQ((std::set<std::string>{"foreign.kpj", "p.kpj", "old.kpj"}), tmp.entries());
}

// Only a regular file is a project: a folder, a FIFO (with or without a writer, whatever it
// carries), a device and a socket are refused at once as a file that cannot be opened, and
// the snapshot stays as it was.
TEST(KRX520InterfaceProject, OnlyARegularFileIsLoaded) {
  PrivateTmpdir tmp;
  const std::string db = emptyDatabaseFile();
  LogData saved;
  saved.allMeasureCounter = 9;
  saved.saveToFile(tmp.file("p.kpj").c_str());
  const std::string recordLayout = tmp.read("p.kpj");
  // Both layouts are bytes of loadable projects; fed through the FIFO, they show that the refusal
  // comes from the file's kind and not its content.
  const std::string oldLayout = oldLayoutFile(1, 10, db, db);

  const std::string fifo = tmp.file("fifo.kpj");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const std::string socketPath = tmp.file("socket.kpj");
  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_LE(0, listening);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  // Binding leaves a socket file at socketPath, which is why it appears in the final entries; the
  // earlier size check keeps strcpy within sun_path.
  ASSERT_EQ(0, bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address));

  const struct {
    const char* what;
    std::string path;
    const std::string* carried;  // what a writer holding the FIFO open has put into it
  } cases[] = {
      {"a folder", tmp.path(), nullptr},
      {"a FIFO without a writer", fifo, nullptr},
      {"a FIFO carrying a project", fifo, &recordLayout},
      {"a FIFO carrying an old-layout project", fifo, &oldLayout},
      {"a device", "/dev/null", nullptr},
      {"a socket", socketPath, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The writer, when there is one: a reader of the test's own lets it open at once.
    int keptOpen = -1;
    // writer is atomic because endWriter runs both inside withoutWaiting's second action and after
    // it; exchange(-1) makes sure the descriptor is closed only once.
    std::atomic<int> writer{-1};
    if (c.carried != nullptr) {
      // Holding a non-blocking reader open lets the blocking write-only open return at once, and
      // the whole carried project is in the FIFO before the load starts.
      keptOpen = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_LE(0, keptOpen);
      writer = open(fifo.c_str(), O_WRONLY);
      ASSERT_LE(0, writer.load());
      ASSERT_EQ(static_cast<ssize_t>(c.carried->size()),
                write(writer, c.carried->data(), c.carried->size()));
    }
    const auto endWriter = [&writer] {
      const int descriptor = writer.exchange(-1);
      if (descriptor >= 0) close(descriptor);
    };
    KRX520InterfaceProject project;
    LogData d;
    d.allMeasureCounter = 5;
    withoutWaiting(
        [&] {
          EXPECT_EQ("Can't open project file for load!",
                    thrownText([&] { project.loadProject(c.path.c_str(), &d); }));
        },
        [&] {
          // A reader waits for a writer, or a read for more bytes, which end here.
          const int descriptor = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
          if (descriptor >= 0) close(descriptor);
          endWriter();
        });
    endWriter();
    if (keptOpen >= 0) close(keptOpen);
    // Every refused kind still records its path, holds no open file and leaves the snapshot
    // untouched.
    EXPECT_EQ(c.path, project.projectPath);
    EXPECT_EQ(nullptr, project.file);
    EXPECT_EQ(5u, d.allMeasureCounter);
    EXPECT_EQ(-1, d.operationType);
  }
  close(listening);
  // Closing the listening socket does not remove its file, so the FIFO and socket files stay
  // beside p.kpj.
  EXPECT_EQ((std::set<std::string>{"p.kpj", "fifo.kpj", "socket.kpj"}), tmp.entries());
}
