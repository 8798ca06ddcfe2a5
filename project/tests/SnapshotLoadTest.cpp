// How a load that succeeds hands the databases it read to the caller's snapshot: the caller's
// own database objects take the contents (every snapshot sharing them sees them), through every
// load path, whether the objects are the database library's own or another implementation
// behind the interface, whatever an earlier load left in them, when one object serves as both
// databases, and when a file holds a database record twice.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "ProjectTestSupport.h"
#include "krx520_interface_project_lib/KRX520InterfaceProject.h"
#include "swatchbank/ColorDatabaseException.h"

using namespace krx520_interface_project_lib;
using swatchbank::ColorDatabaseInterface;

namespace {

// A database of another implementation: every operation goes to a database of the library
// inside it, and the loads from a file are counted. One that refuses takes no contents, neither
// from a file nor by a copy ("Can't open requested database file").
class WrappedDatabase final : public ColorDatabaseInterface {
 public:
  WrappedDatabase() : inner_(swatchbank::createColorDatabase()) {}

  unsigned loads = 0;
  bool refuses = false;

  void destroy() override {
    inner_->destroy();
    delete this;
  }
  void copyDatabase(ColorDatabaseInterface* source) override {
    if (refuses) throw ColorDatabaseExceptions::ColorDatabaseException(5);
    inner_->copyDatabase(source);
  }
  void mergeDatabase(ColorDatabaseInterface* source, const char* password) override {
    inner_->mergeDatabase(source, password);
  }
  void loadFromFile(const char* path) override {
    ++loads;
    if (refuses) throw ColorDatabaseExceptions::ColorDatabaseException(5);
    inner_->loadFromFile(path);
  }
  void saveToFile(const char* path) override { inner_->saveToFile(path); }
  void setItem(unsigned index, swatchbank::ColorDatabaseItem item) override {
    inner_->setItem(index, item);
  }
  void insertItem(unsigned index, swatchbank::ColorDatabaseItem item) override {
    inner_->insertItem(index, item);
  }
  swatchbank::ColorDatabaseItem getItem(unsigned index) override { return inner_->getItem(index); }
  void addItem(swatchbank::ColorDatabaseItem item) override { inner_->addItem(item); }
  void removeItem(unsigned index) override { inner_->removeItem(index); }
  void swapItems(unsigned first, unsigned second) override { inner_->swapItems(first, second); }
  void clear() override { inner_->clear(); }
  void sortItems(unsigned sortType) override { inner_->sortItems(sortType); }
  void setItemGroup(unsigned index, unsigned group) override { inner_->setItemGroup(index, group); }
  void addGroup(const char* name) override { inner_->addGroup(name); }
  void removeGroup(unsigned group) override { inner_->removeGroup(group); }
  void setGroupName(unsigned group, const char* name) override {
    inner_->setGroupName(group, name);
  }
  void getGroupName(unsigned group, char* name) override { inner_->getGroupName(group, name); }
  void removeAllGroups() override { inner_->removeAllGroups(); }
  unsigned getTotItems() override { return inner_->getTotItems(); }
  bool isReadOnly() override { return inner_->isReadOnly(); }
  void setReadOnly(bool readOnly, const char* password) override {
    inner_->setReadOnly(readOnly, password);
  }
  void setPassword(const char* password) override { inner_->setPassword(password); }
  void getPassword(char* password) override { inner_->getPassword(password); }
  bool hasPassword() override { return inner_->hasPassword(); }
  bool isFlagged() override { return inner_->isFlagged(); }
  void setFlagged() override { inner_->setFlagged(); }
  bool isEmpty() override { return inner_->isEmpty(); }
  unsigned getTotGroups() override { return inner_->getTotGroups(); }

 private:
  ~WrappedDatabase() = default;
  ColorDatabaseInterface* inner_;
};

// One database of a test project: made, described, and saved as the database library writes it.
struct SourceDatabase {
  std::string description;  // describeDatabase of what was saved
  std::string file;         // its database file's bytes
};

SourceDatabase sourceDatabase(const PrivateTmpdir& tmp, ColorDatabaseInterface* db) {
  const std::string path = tmp.file("source.cdb");
  db->saveToFile(path.c_str());
  SourceDatabase source{describeDatabase(db), tmp.read("source.cdb")};
  std::remove(path.c_str());
  db->destroy();
  return source;
}

// Databases that differ in every part of their contents.
SourceDatabase lockedFlaggedWithGroups(const PrivateTmpdir& tmp, const std::string& prefix,
                                       unsigned items) {
  ColorDatabaseInterface* db = databaseWithItems(prefix, items);
  db->addGroup((prefix + " group").c_str());
  db->setItemGroup(0, 1);
  db->setFlagged();
  db->setReadOnly(true, "");
  return sourceDatabase(tmp, db);
}

SourceDatabase withPassword(const PrivateTmpdir& tmp, const std::string& prefix, unsigned items) {
  ColorDatabaseInterface* db = databaseWithItems(prefix, items);
  db->setPassword((prefix + " key").c_str());
  return sourceDatabase(tmp, db);
}

// A project file holding these two databases, in the record layout or the old one.
std::string projectFile(const PrivateTmpdir& tmp, const SourceDatabase& measure,
                        const SourceDatabase& reference, bool oldLayout) {
  if (oldLayout) return oldLayoutFile(1, 10, measure.file, reference.file);
  LogData d;
  const std::string measurePath = tmp.write("m.cdb", measure.file);
  const std::string referencePath = tmp.write("r.cdb", reference.file);
  d.measureDatabase->loadFromFile(measurePath.c_str());
  d.referenceDatabase->loadFromFile(referencePath.c_str());
  d.saveToFile(tmp.file("made.kpj").c_str());
  const std::string bytes = tmp.read("made.kpj");
  for (const char* name : {"m.cdb", "r.cdb", "made.kpj"}) std::remove(tmp.file(name).c_str());
  return bytes;
}

// The ways a project reaches a snapshot: loadProject (record or old layout), loadFromFile, and
// loadFromFileBIN from a stream that is no file on disk.
enum class Path { LoadProject, LoadProjectOld, LoadFromFile, FromMemory };
const Path kPaths[] = {Path::LoadProject, Path::LoadProjectOld, Path::LoadFromFile,
                       Path::FromMemory};

std::string nameOf(Path path) {
  switch (path) {
    case Path::LoadProject:
      return "loadProject";
    case Path::LoadProjectOld:
      return "loadProject, old layout";
    case Path::LoadFromFile:
      return "loadFromFile";
    case Path::FromMemory:
      return "loadFromFileBIN from memory";
  }
  return "";
}

void load(const PrivateTmpdir& tmp, Path path, const SourceDatabase& measure,
          const SourceDatabase& reference, LogData& snapshot) {
  const std::string bytes = projectFile(tmp, measure, reference, path == Path::LoadProjectOld);
  if (path == Path::FromMemory) {
    loadBytes(snapshot, bytes);
    return;
  }
  const std::string file = tmp.write("p.kpj", bytes);
  if (path == Path::LoadFromFile) {
    snapshot.loadFromFile(file.c_str());
  } else {
    KRX520InterfaceProject().loadProject(file.c_str(), &snapshot);
  }
}

}  // namespace

// Databases of another implementation are loaded again from the file's bytes, in place.
TEST(SnapshotLoad, DatabasesOfAnotherImplementationAreLoadedAgain) {
  PrivateTmpdir tmp;
  const SourceDatabase measure = lockedFlaggedWithGroups(tmp, "m", 3);
  const SourceDatabase reference = withPassword(tmp, "r", 2);
  for (const Path path : kPaths) {
    SCOPED_TRACE(nameOf(path));
    auto* wrappedMeasure = new WrappedDatabase;
    auto* wrappedReference = new WrappedDatabase;
    LogData snapshot;
    snapshot.measureDatabase = shareColorDatabase(wrappedMeasure);
    snapshot.referenceDatabase = shareColorDatabase(wrappedReference);
    const LogData copy(snapshot);
    load(tmp, path, measure, reference, snapshot);
    EXPECT_EQ(wrappedMeasure, snapshot.measureDatabase.get());
    EXPECT_EQ(wrappedReference, snapshot.referenceDatabase.get());
    EXPECT_EQ(measure.description, describeDatabase(wrappedMeasure));
    EXPECT_EQ(reference.description, describeDatabase(wrappedReference));
    EXPECT_EQ(wrappedMeasure, copy.measureDatabase.get());
    EXPECT_EQ(wrappedReference, copy.referenceDatabase.get());
    EXPECT_EQ(1u, wrappedMeasure->loads);
    EXPECT_EQ(1u, wrappedReference->loads);
  }
  EXPECT_EQ(std::set<std::string>{"p.kpj"}, tmp.entries());
}

// A database of another implementation that takes the contents neither by a load nor by a copy
// fails the load, which then leaves the fields and the database library's own object as they
// were, whichever of the two databases the file holds first.
TEST(SnapshotLoad, ADatabaseThatTakesNothingLeavesTheSnapshotAsItWas) {
  PrivateTmpdir tmp;
  const SourceDatabase measure = lockedFlaggedWithGroups(tmp, "m", 3);
  const SourceDatabase reference = withPassword(tmp, "r", 2);
  for (const bool measureRefuses : {true, false}) {
    for (const Path path : kPaths) {
      SCOPED_TRACE(nameOf(path) + (measureRefuses ? ", measure refuses" : ", reference refuses"));
      LogData snapshot;
      auto* refusing = new WrappedDatabase;
      refusing->refuses = true;
      (measureRefuses ? snapshot.measureDatabase : snapshot.referenceDatabase) =
          shareColorDatabase(refusing);
      ColorDatabaseInterface* own =
          (measureRefuses ? snapshot.referenceDatabase : snapshot.measureDatabase).get();
      own->addItem(swatchbank::ColorDatabaseItem());
      own->setPassword("before");
      snapshot.allMeasureCounter = 77;
      const std::string before = describe(snapshot);
      EXPECT_EQ("Can't open requested database file",
                thrownText([&] { load(tmp, path, measure, reference, snapshot); }));
      EXPECT_EQ(before, describe(snapshot));
      EXPECT_EQ(1u, refusing->loads);
    }
  }
  EXPECT_EQ(std::set<std::string>{"p.kpj"}, tmp.entries());
}

// Each load into the same snapshot gives its databases exactly the file's contents, whatever
// the loads before left with them (larger or smaller databases, other locks, flags, passwords
// and groups, a load that failed), on every load path in turn.
TEST(SnapshotLoad, ALoadAfterALoadGivesTheFilesContents) {
  PrivateTmpdir tmp;
  const SourceDatabase large = lockedFlaggedWithGroups(tmp, "large", 40);
  const SourceDatabase small = withPassword(tmp, "small", 3);
  const SourceDatabase larger = withPassword(tmp, "larger", 100);
  const SourceDatabase empty = sourceDatabase(tmp, swatchbank::createColorDatabase());
  const struct {
    const SourceDatabase& measure;
    const SourceDatabase& reference;
  } projects[] = {{large, small},  {small, large},  {large, empty},
                  {empty, larger}, {larger, small}, {small, small}};
  LogData snapshot;
  const LogData copy(snapshot);
  int step = 0;
  for (int round = 0; round < 2; ++round) {
    for (const Path path : kPaths) {
      for (const auto& project : projects) {
        SCOPED_TRACE("load " + std::to_string(++step) + ", " + nameOf(path));
        load(tmp, path, project.measure, project.reference, snapshot);
        EXPECT_EQ(project.measure.description, describeDatabase(snapshot.measureDatabase.get()));
        EXPECT_EQ(project.reference.description,
                  describeDatabase(snapshot.referenceDatabase.get()));
        EXPECT_EQ(copy.measureDatabase, snapshot.measureDatabase);
        EXPECT_EQ(copy.referenceDatabase, snapshot.referenceDatabase);
      }
      // A load that fails after reading both databases changes nothing.
      const std::string before = describe(snapshot);
      const std::string damaged = projectFile(tmp, larger, large, false) + std::string(1, '\x2A');
      EXPECT_EQ("Invalid LogData code", thrownText([&] { loadBytes(snapshot, damaged); }));
      EXPECT_EQ(before, describe(snapshot));
    }
  }
  EXPECT_EQ(std::set<std::string>{"p.kpj"}, tmp.entries());
}

// One object held as both databases ends with the contents of the database read last: the
// measure database in the record layout, the reference database in the old layout.
TEST(SnapshotLoad, OneObjectForBothDatabasesEndsWithTheOneReadLast) {
  PrivateTmpdir tmp;
  const SourceDatabase measure = lockedFlaggedWithGroups(tmp, "m", 3);
  const SourceDatabase reference = withPassword(tmp, "r", 2);
  for (const bool wrapped : {false, true}) {
    for (const Path path : kPaths) {
      SCOPED_TRACE(nameOf(path) + (wrapped ? ", another implementation" : ""));
      LogData snapshot;
      ColorDatabaseInterface* both =
          wrapped ? new WrappedDatabase : swatchbank::createColorDatabase();
      snapshot.measureDatabase = shareColorDatabase(both);
      snapshot.referenceDatabase = snapshot.measureDatabase;
      for (int again = 0; again < 2; ++again) {
        load(tmp, path, measure, reference, snapshot);
        EXPECT_EQ(both, snapshot.measureDatabase.get());
        EXPECT_EQ(both, snapshot.referenceDatabase.get());
        EXPECT_EQ(path == Path::LoadProjectOld ? reference.description : measure.description,
                  describeDatabase(both));
      }
    }
  }
  EXPECT_EQ(std::set<std::string>{"p.kpj"}, tmp.entries());
}

// A file may hold a record more than once, the later one holding: a database record too.
TEST(SnapshotLoad, ADatabaseRecordHeldTwiceGivesTheLaterOne) {
  PrivateTmpdir tmp;
  const SourceDatabase first = lockedFlaggedWithGroups(tmp, "first", 4);
  const SourceDatabase second = withPassword(tmp, "second", 2);
  const SourceDatabase reference = withPassword(tmp, "r", 1);
  const auto record = [](unsigned code, const SourceDatabase& db) {
    return Bytes().u8(code).u32(static_cast<std::uint32_t>(db.file.size())).raw(db.file).str();
  };
  const std::string bytes =
      Bytes().u32(0x5A3B7391).u32(kKitMajor).u32(kKitMinor).u32(kKitBuild).u32(kKitRevision).str() +
      record(0xB0, first) + record(0xA0, reference) + record(0xB0, second) +
      Bytes().u8(0x02).i32(61).str();
  const std::string path = tmp.write("twice.kpj", bytes);
  for (const bool wrapped : {false, true}) {
    for (const bool onDisk : {true, false}) {
      SCOPED_TRACE(std::string(onDisk ? "on disk" : "in memory") +
                   (wrapped ? ", another implementation" : ""));
      LogData snapshot;
      if (wrapped) snapshot.measureDatabase = shareColorDatabase(new WrappedDatabase);
      for (int again = 0; again < 2; ++again) {
        if (onDisk) {
          snapshot.loadFromFile(path.c_str());
        } else {
          loadBytes(snapshot, bytes);
        }
        EXPECT_EQ(second.description, describeDatabase(snapshot.measureDatabase.get()));
        EXPECT_EQ(reference.description, describeDatabase(snapshot.referenceDatabase.get()));
        EXPECT_EQ(61u, snapshot.allMeasureCounter);
      }
    }
  }
  EXPECT_EQ(std::set<std::string>{"twice.kpj"}, tmp.entries());
}
