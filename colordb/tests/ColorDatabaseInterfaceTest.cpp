/*
 * Checks the color database's binary contract: the vtable slot of each operation, an object size
 * of one pointer, the state the factory gives, that destroy() returns every heap block, and that
 * the factory and the version query can be found by plain name in the loaded library. The
 * replacement operator new and delete below count outstanding blocks for the whole process. The
 * destroy test uses that count to compare the moment before creation with the moment after
 * destroy(). The version tests compare against the build's KIT_VERSION_* macros.
 */
#include "swatchbank/ColorDatabaseInterface.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "krx_testing/VtableSlot.h"
#include "krx_testing/swatchbank/DatabaseTestSupport.h"

using krx_testing::vtableSlotOf;
using swatchbank::ColorDatabaseInterface;

// This program counts the blocks that operator new hands out and that are not deleted yet, in
// the library as in the test (the program's own operator new serves the whole process), so that
// a test can see whether an object gave back everything it took.
namespace {
// A count of blocks, not bytes. It is atomic so that allocations on any thread are counted without
// a data race.
std::atomic<long> liveBlocks{0};

// A zero-byte request is turned into one byte because malloc(0) may return null, which would be
// wrongly reported as bad_alloc. The count rises only after malloc succeeded, so a failed
// allocation leaves it unchanged.
void* countedNew(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  ++liveBlocks;
  return block;
}

// Deleting a null pointer is a no-op in the language, so it must not lower the count either.
void countedDelete(void* block) noexcept {
  if (block == nullptr) return;
  --liveBlocks;
  std::free(block);
}
}  // namespace

// The single, array and sized forms all go through the same counting pair. The sized deletes drop
// the size, because free needs none.
void* operator new(std::size_t size) { return countedNew(size); }
void* operator new[](std::size_t size) { return countedNew(size); }
void operator delete(void* block) noexcept { countedDelete(block); }
void operator delete[](void* block) noexcept { countedDelete(block); }
void operator delete(void* block, std::size_t) noexcept { countedDelete(block); }
void operator delete[](void* block, std::size_t) noexcept { countedDelete(block); }

// Outside callers reach each operation by its position in the vtable: the order is fixed.
TEST(ColorDatabaseInterface, OperationsKeepTheirSlots) {
  using I = ColorDatabaseInterface;
  const struct {
    const char* operation;
    std::ptrdiff_t actual;
    std::ptrdiff_t expected;
  } slots[] = {
      {"destroy", vtableSlotOf(&I::destroy), 0},
      {"copyDatabase", vtableSlotOf(&I::copyDatabase), 1},
      {"mergeDatabase", vtableSlotOf(&I::mergeDatabase), 2},
      {"loadFromFile", vtableSlotOf(&I::loadFromFile), 3},
      {"saveToFile", vtableSlotOf(&I::saveToFile), 4},
      {"setItem", vtableSlotOf(&I::setItem), 5},
      {"insertItem", vtableSlotOf(&I::insertItem), 6},
      {"getItem", vtableSlotOf(&I::getItem), 7},
      {"addItem", vtableSlotOf(&I::addItem), 8},
      {"removeItem", vtableSlotOf(&I::removeItem), 9},
      {"swapItems", vtableSlotOf(&I::swapItems), 10},
      {"clear", vtableSlotOf(&I::clear), 11},
      {"sortItems", vtableSlotOf(&I::sortItems), 12},
      {"setItemGroup", vtableSlotOf(&I::setItemGroup), 13},
      {"addGroup", vtableSlotOf(&I::addGroup), 14},
      {"removeGroup", vtableSlotOf(&I::removeGroup), 15},
      {"setGroupName", vtableSlotOf(&I::setGroupName), 16},
      {"getGroupName", vtableSlotOf(&I::getGroupName), 17},
      {"removeAllGroups", vtableSlotOf(&I::removeAllGroups), 18},
      {"getTotItems", vtableSlotOf(&I::getTotItems), 19},
      {"isReadOnly", vtableSlotOf(&I::isReadOnly), 20},
      {"setReadOnly", vtableSlotOf(&I::setReadOnly), 21},
      {"setPassword", vtableSlotOf(&I::setPassword), 22},
      {"getPassword", vtableSlotOf(&I::getPassword), 23},
      {"hasPassword", vtableSlotOf(&I::hasPassword), 24},
      {"isFlagged", vtableSlotOf(&I::isFlagged), 25},
      {"setFlagged", vtableSlotOf(&I::setFlagged), 26},
      {"isEmpty", vtableSlotOf(&I::isEmpty), 27},
      {"getTotGroups", vtableSlotOf(&I::getTotGroups), 28},
  };
  // EXPECT rather than ASSERT, so that every row is checked and each misplaced operation is
  // reported by its name.
  for (const auto& s : slots) EXPECT_EQ(s.expected, s.actual) << s.operation;
  // One pointer's size means the interface carries no data members, only the vtable pointer that
  // outside callers index into.
  EXPECT_EQ(sizeof(void*), sizeof(ColorDatabaseInterface)) << "no data beside the vtable";
}

TEST(ColorDatabaseInterface, FactoryMakesAnEmptyUnlockedDatabase) {
  auto db = swatchbank_test::newDatabase();
  EXPECT_EQ(0u, db->getTotItems());
  EXPECT_TRUE(db->isEmpty());
  // A new database starts with one group at index 0, so group counts in other tests include it.
  EXPECT_EQ(1u, db->getTotGroups());
  EXPECT_EQ("default group", swatchbank_test::groupName(*db, 0));
  EXPECT_FALSE(db->isReadOnly());
  EXPECT_FALSE(db->hasPassword());
  EXPECT_EQ("", swatchbank_test::password(*db));
  EXPECT_FALSE(db->isFlagged());
}

// destroy() frees the object and all it holds, whatever its lock: every block the database took
// while it was made, filled and locked is given back.
TEST(ColorDatabaseInterface, DestroyEndsEvenALockedFullDatabase) {
  const swatchbank::ColorDatabaseItem item = swatchbank_test::makeItem("item", 1);
  // Taken after the item is built, so that only blocks allocated from here on enter the
  // difference.
  const long before = liveBlocks;
  ColorDatabaseInterface* db = swatchbank::createColorDatabase();
  for (int i = 0; i < 100; ++i) db->addItem(item);
  db->addGroup("one");
  db->setPassword("secret");
  // Locking needs no password, but with "secret" stored the database could not be unlocked without
  // it. destroy() must still succeed.
  db->setReadOnly(true, "");
  ASSERT_TRUE(db->isReadOnly());
  // Without this check, the equality below would pass even for a database that allocated nothing.
  EXPECT_LT(before, liveBlocks.load()) << "the database holds no blocks to give back";
  db->destroy();
  // The count is back exactly where it was: the database, its 100 items, its extra group and its
  // password state are all freed.
  EXPECT_EQ(before, liveBlocks.load());
}

TEST(ColorDatabaseInterface, FactoryAndVersionAreExportedUnderPlainNames) {
  // With RTLD_NOLOAD, dlopen returns a handle only if the library is already in the process; it
  // does not load a second copy. The dlclose below drops only the reference taken here.
  void* lib = dlopen(SWATCHBANK_FILE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(nullptr, lib);
  using Factory = ColorDatabaseInterface* (*)();
  using Query = huemetry::Version (*)();
  // The symbols are looked up by their bare names, so the test fails if they are exported only
  // under C++-mangled names.
  auto factory = reinterpret_cast<Factory>(dlsym(lib, "createColorDatabase"));
  auto query = reinterpret_cast<Query>(dlsym(lib, "getSwatchbankVersion"));
  ASSERT_NE(nullptr, factory);
  ASSERT_NE(nullptr, query);
  // An object from the looked-up factory must be usable and must be released through its own
  // destroy().
  ColorDatabaseInterface* db = factory();
  EXPECT_EQ(1u, db->getTotGroups());
  db->destroy();
  EXPECT_EQ(KIT_VERSION_MAJOR, query().major);
  dlclose(lib);
}

// All four version fields must match what the build defined, not only the major number checked
// through dlsym.
TEST(ColorDatabaseInterface, VersionIsTheOneTheBuildGaveTheLibrary) {
  const huemetry::Version v = swatchbank::getSwatchbankVersion();
  EXPECT_EQ(KIT_VERSION_MAJOR, v.major);
  EXPECT_EQ(KIT_VERSION_MINOR, v.minor);
  EXPECT_EQ(KIT_VERSION_BUILD, v.build);
  EXPECT_EQ(KIT_VERSION_REVISION, v.revision);
}
