// The hand-over the project file library uses: a database read into an object of its own gives
// the caller's object exactly what a load of the same file into it gives, by a swap.

#include "swatchbank_internal/LoadedContents.h"

#include <gtest/gtest.h>

#include <string>

#include "krx_testing/TemporaryFolder.h"
#include "krx_testing/swatchbank/DatabaseTestSupport.h"

using krx_testing::TemporaryFolder;
using swatchbank_test::Database;
using swatchbank_test::makeItem;
using swatchbank_test::newDatabase;

namespace {

// The database file of `items` items named "<prefix> <i>", with a group and a password of its
// own, locked and flagged when `locked`, saved as `name` in `folder`.
std::string savedDatabase(const TemporaryFolder& folder, const std::string& name,
                          const std::string& prefix, unsigned items, bool locked) {
  Database db = newDatabase();
  for (unsigned i = 0; i < items; ++i) {
    db->addItem(makeItem((prefix + " " + std::to_string(i)).c_str()));
  }
  db->addGroup((prefix + " group").c_str());
  db->setPassword((prefix + " key").c_str());
  if (locked) {
    db->setFlagged();
    db->setReadOnly(true, "");
  }
  const std::string path = folder.file(name);
  db->saveToFile(path.c_str());
  return path;
}

// Everything a load sets, as the database file the object saves.
std::string savedBytes(const TemporaryFolder& folder, swatchbank::ColorDatabaseInterface* db) {
  db->saveToFile(folder.file("saved.cdb").c_str());
  return folder.read("saved.cdb");
}

}  // namespace

// Loads after loads, larger and smaller, locked or not: each time the object holds what a load
// of the file gives, and stays the object it was.
TEST(LoadedContents, ASwappedInLoadEqualsALoadIntoTheObject) {
  TemporaryFolder folder;
  const std::string large = savedDatabase(folder, "large.cdb", "large", 40, true);
  const std::string small = savedDatabase(folder, "small.cdb", "small", 3, false);

  Database target = newDatabase();
  target->addItem(makeItem("held before"));
  target->setPassword("before");
  for (const std::string& file : {large, small, large, small}) {
    SCOPED_TRACE(file);
    Database loading = newDatabase();
    ASSERT_TRUE(swatchbank::lendSpareStorage(target.get(), loading.get()));
    loading->loadFromFile(file.c_str());
    ASSERT_TRUE(swatchbank::swapInLoadedContents(target.get(), loading.get()));

    Database loaded = newDatabase();
    loaded->loadFromFile(file.c_str());
    EXPECT_EQ(savedBytes(folder, loaded.get()), savedBytes(folder, target.get()));
  }
}
