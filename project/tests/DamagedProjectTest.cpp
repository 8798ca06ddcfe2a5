// Damaged project files: a project cut at any length either loads (a cut between two records
// can't be told from a file that holds fewer) or is refused, and a refused or otherwise failed
// load leaves the snapshot and the databases it shares with its copies as they were. Randomly
// corrupted projects load or fail with an error of their own, never with a crash, a leak or a
// temporary file left behind. (The sanitizer build runs these too.)

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "ProjectTestSupport.h"
#include "krx520_interface_project_lib/KRX520InterfaceProject.h"
#include "krx520_interface_project_lib/ProjectLibException.h"
#include "swatchbank/SwatchbankException.h"

using namespace krx520_interface_project_lib;

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A small valid project: one item in the reference database (1152 bytes), none in the measure
// database (588 bytes), and a selection with a text.
constexpr std::size_t kReferenceBytes = 588 + 564, kMeasureBytes = 588;
std::string validProject(const PrivateTmpdir& tmp) {
  LogData d;
  d.referenceDatabase = shareColorDatabase(databaseWithItems("r", 1));
  d.formulationFormSelection.firstText = "first";
  std::strcpy(d.measureColorName, "name");
  const std::string path = tmp.file("valid.kpj");
  d.saveToFile(path.c_str());
  const std::string bytes = readFile(path);
  std::remove(path.c_str());
  return bytes;
}

// Loads `bytes` as a project; true when it loaded, false when it failed with an error of the
// project or database library (anything else fails the test).
bool loads(const PrivateTmpdir& tmp, const std::string& bytes) {
  const std::string path = tmp.write("damaged.kpj", bytes);
  LogData d;
  KRX520InterfaceProject project;
  try {
    project.loadProject(path.c_str(), &d);
    return true;
  } catch (const ProjectLibException&) {
  } catch (const swatchbank::SwatchbankException&) {
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("Incomplete read", e.what());
  }
  EXPECT_EQ(nullptr, project.file);
  return false;
}

using Load = std::function<void(const std::string& path, LogData& snapshot)>;

Load throughLoadProject() {
  auto project = std::make_shared<KRX520InterfaceProject>();
  return [project](const std::string& path, LogData& snapshot) {
    project->loadProject(path.c_str(), &snapshot);
  };
}

Load throughLoadFromFile() {
  return [](const std::string& path, LogData& snapshot) { snapshot.loadFromFile(path.c_str()); };
}

// Cuts `file` at every length up to its whole size. A cut at one of `boundaries` loads into a
// new snapshot; any other is refused with "Not a valid project header" inside the 20-byte
// header and "Incomplete read" after it, and leaves a filled snapshot, and a copy sharing its
// databases, as they were.
void cutAtEveryLength(const std::string& file, const std::set<std::size_t>& boundaries,
                      const Load& load) {
  PrivateTmpdir tmp;
  LogData target;
  fillSnapshot(target);
  const LogData copy(target);
  const std::string before = describe(target);
  std::size_t loaded = 0;
  for (std::size_t length = 0; length <= file.size(); ++length) {
    SCOPED_TRACE("cut after " + std::to_string(length) + " bytes");
    // A new file each time: a file cut to nothing and written again is flushed to the disk at
    // once by some file systems (ext4), which would make the test slow.
    std::remove(tmp.file("cut.kpj").c_str());
    const std::string path = tmp.write("cut.kpj", file.substr(0, length));
    if (boundaries.count(length) != 0) {
      LogData fresh;
      EXPECT_EQ("", thrownText([&] { load(path, fresh); }));
      ++loaded;
      continue;
    }
    EXPECT_EQ(length < 20 ? "Not a valid project header" : "Incomplete read",
              thrownText([&] { load(path, target); }));
    if (describe(target) != before) {
      ADD_FAILURE() << "the failed load changed the snapshot";
      break;
    }
  }
  EXPECT_EQ(boundaries.size(), loaded);
  EXPECT_EQ(before, describe(copy));
  EXPECT_EQ(std::set<std::string>{"cut.kpj"}, tmp.entries());
}

std::set<std::size_t> recordBoundaries() {
  std::set<std::size_t> boundaries;
  for (const RecordAt& record : recordsOfAWrittenFile(kReferenceBytes, kMeasureBytes)) {
    boundaries.insert(record.offset);
  }
  return boundaries;
}

}  // namespace

TEST(DamagedProject, CutAtEveryLengthThroughLoadProject) {
  PrivateTmpdir tmp;
  const std::string valid = validProject(tmp);
  ASSERT_EQ(3371 + kReferenceBytes + kMeasureBytes, valid.size());
  cutAtEveryLength(valid, recordBoundaries(), throughLoadProject());
}

TEST(DamagedProject, CutAtEveryLengthThroughLoadFromFile) {
  PrivateTmpdir tmp;
  const std::string valid = validProject(tmp);
  ASSERT_EQ(3371 + kReferenceBytes + kMeasureBytes, valid.size());
  cutAtEveryLength(valid, recordBoundaries(), throughLoadFromFile());
}

// The old layout has no optional parts: only the whole file loads.
TEST(DamagedProject, AnOldLayoutCutAtEveryLength) {
  const std::string db = emptyDatabaseFile();
  const std::string old = oldLayoutFile(1, 10, db, db);
  ASSERT_EQ(3264 + 4 + 588 + 4 + 588, old.size());
  cutAtEveryLength(old, {old.size()}, throughLoadProject());
}

// Loads that fail after the file has been read in part, some after a database was loaded:
// nothing changes, neither the fields nor the databases the snapshot shares with its copy.
TEST(DamagedProject, AFailedLoadChangesNothing) {
  PrivateTmpdir tmp;
  const std::string valid = validProject(tmp);
  const std::size_t measureAt = 2923 + kReferenceBytes;  // the measure database's record
  std::string damagedMeasure = valid;
  damagedMeasure[measureAt + 5] ^= 0x01;  // its magic
  std::string damagedReference = valid;
  damagedReference[2918 + 5] ^= 0x01;
  const std::string db = emptyDatabaseFile();
  std::string damagedOldReference = oldLayoutFile(1, 10, db, db);
  damagedOldReference[damagedOldReference.size() - 1] ^= 0x01;  // its end marker
  const struct {
    const char* what;
    std::string file;
    bool oldLayout;
    bool lockedReference;  // the snapshot's reference database, with a password
    const char* thrown;
  } cases[] = {
      {"an unknown code after every record", valid + std::string(1, '\x2A'), false, false,
       "Invalid LogData code"},
      {"a damaged reference database", damagedReference, false, false, "Not a valid database file"},
      {"a damaged measure database after a good reference database", damagedMeasure, false, false,
       "Not a valid database file"},
      {"a reference database locked with a password", valid, false, true,
       "Wrong database password"},
      {"an old layout whose reference database, after a good measure database, is damaged",
       damagedOldReference, true, false, "Not a valid database file"},
      {"an old layout and a reference database locked with a password",
       oldLayoutFile(1, 10, db, db), true, true, "Wrong database password"},
  };
  for (const auto& c : cases) {
    for (const bool project : {true, false}) {
      if (c.oldLayout && !project) continue;  // only a project load reads the old layout
      SCOPED_TRACE(std::string(c.what) + (project ? ", loadProject" : ", loadFromFile"));
      LogData target;
      fillSnapshot(target);
      if (c.lockedReference) {
        target.referenceDatabase->setPassword("chiave");
        target.referenceDatabase->setReadOnly(true, "");
      }
      const LogData copy(target);
      const std::string before = describe(target);
      const std::string path = tmp.write("damaged.kpj", c.file);
      const Load load = project ? throughLoadProject() : throughLoadFromFile();
      EXPECT_EQ(c.thrown, thrownText([&] { load(path, target); }));
      EXPECT_EQ(before, describe(target));
      EXPECT_EQ(before, describe(copy));
    }
  }
  EXPECT_EQ(std::set<std::string>{"damaged.kpj"}, tmp.entries());
}

TEST(DamagedProject, RandomCorruption) {
  PrivateTmpdir tmp;
  const std::string valid = validProject(tmp);
  std::mt19937 random(20250307);
  for (int round = 0; round < 400; ++round) {
    std::string bytes = valid;
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i) {
      // Mostly the head and the records; now and then the databases and their counts.
      const std::size_t at = round % 4 == 0 ? random() % bytes.size() : random() % 3000;
      bytes[at] = static_cast<char>(random());
    }
    loads(tmp, bytes);
  }
  EXPECT_EQ(std::set<std::string>{"damaged.kpj"}, tmp.entries());
}
