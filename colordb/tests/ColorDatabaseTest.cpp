/*
 * Tests the color database through its interface: argument and lock checks and their order, item
 * list edits, groups, the lock and password, clear, and copy and merge. Groups come from a pool of
 * 16, with group 0 named "default group". describe() renders everything a caller can see into one
 * string, so a test can compare the state before and after a failing call and show that nothing
 * changed. prepared() builds the common starting database, and errorOf's result is compared with
 * an error message, or with an empty string where the call must succeed. ForeignDatabase is a
 * second implementation used only as a copy or merge source, to feed overlong names, too many
 * groups, an overlong password and a mid-way failure.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "krx_testing/swatchbank/DatabaseTestSupport.h"

using swatchbank::ColorDatabaseInterface;
using swatchbank::ColorDatabaseItem;
using swatchbank_test::Database;
using swatchbank_test::errorOf;
using swatchbank_test::groupName;
using swatchbank_test::makeItem;
using swatchbank_test::newDatabase;
using swatchbank_test::password;

namespace {

// The messages are compared as whole strings, so any change in the library's wording fails every
// case that names it.
const std::string kInvalidParameter = "Not a valid parameter";
const std::string kNullPointer = "NULL pointer operation";
const std::string kReadOnly = "Operation on read only database";
const std::string kPoolFull = "Groups pool is full";
const std::string kWrongPassword = "Wrong database password";

// Everything a caller can see of a database, in one line: items (name/group), groups, lock,
// password, flag.
std::string describe(ColorDatabaseInterface& db) {
  // Reads only through getters and the groupName and password helpers. Reading is allowed while
  // locked, so this works on locked databases too.
  std::string text = "items:";
  for (unsigned i = 0; i < db.getTotItems(); ++i) {
    const ColorDatabaseItem item = db.getItem(i);
    text += std::string(" ") + item.name + "/" + std::to_string(item.group);
  }
  text += "; groups:";
  for (unsigned g = 0; g < db.getTotGroups(); ++g) text += " [" + groupName(db, g) + "]";
  text += std::string("; locked ") + (db.isReadOnly() ? "1" : "0");
  text += "; password [" + password(db) + "]";
  text += std::string("; flagged ") + (db.isFlagged() ? "1" : "0");
  return text;
}

std::string itemNames(ColorDatabaseInterface& db) {
  std::string names;
  // getItem is called twice per item; only the name and group number are shown.
  for (unsigned i = 0; i < db.getTotItems(); ++i) {
    names +=
        std::string(i ? " " : "") + db.getItem(i).name + "/" + std::to_string(db.getItem(i).group);
  }
  return names;
}

// Items a/0, b/1, c/2; groups "default group", "one", "two" (or 16 groups); password "pw",
// locked on request.
Database prepared(bool locked, unsigned groups = 3) {
  // Groups and the password are set before locking because a locked database refuses both. The
  // loop starts at 3 since "default group", "one" and "two" already exist, and groups = 16 fills
  // the pool.
  Database db = newDatabase();
  db->addItem(makeItem("a", 0));
  db->addItem(makeItem("b", 1));
  db->addItem(makeItem("c", 2));
  db->addGroup("one");
  db->addGroup("two");
  for (unsigned g = 3; g < groups; ++g) db->addGroup(("g" + std::to_string(g)).c_str());
  db->setPassword("pw");
  if (locked) db->setReadOnly(true, "");
  return db;
}

}  // namespace

// Each operation's checks come in a fixed order; the first that fails names the error, and the
// database is left exactly as it was. Database: 3 items, 3 groups (unless said), password "pw".
TEST(ColorDatabase, ChecksComeInOrderAndAFailureChangesNothing) {
  using Op = std::function<void(ColorDatabaseInterface&)>;
  // Shared by reference with the getGroupName row. 32 bytes holds a 31-character group name and
  // its zero.
  char buffer[32];
  // clang-format off
  const struct {
    const char* what;
    bool locked;
    unsigned groups;
    Op op;
    // A reference to the namespace-level constants, which outlive the table.
    const std::string& error;
  } cases[] = {
      {"setItem locked, bad index", true, 3, [](auto& db) { db.setItem(9, makeItem("x")); }, kReadOnly},
      {"setItem index n", false, 3, [](auto& db) { db.setItem(3, makeItem("x")); }, kInvalidParameter},
      {"insertItem locked, bad index", true, 3, [](auto& db) { db.insertItem(9, makeItem("x")); }, kReadOnly},
      {"insertItem index n+1", false, 3, [](auto& db) { db.insertItem(4, makeItem("x")); }, kInvalidParameter},
      {"getItem index n", false, 3, [](auto& db) { db.getItem(3); }, kInvalidParameter},
      {"getItem locked, index n", true, 3, [](auto& db) { db.getItem(3); }, kInvalidParameter},
      {"addItem locked", true, 3, [](auto& db) { db.addItem(makeItem("x")); }, kReadOnly},
      {"removeItem locked, bad index", true, 3, [](auto& db) { db.removeItem(9); }, kReadOnly},
      {"removeItem index n", false, 3, [](auto& db) { db.removeItem(3); }, kInvalidParameter},
      {"swapItems locked, bad indexes", true, 3, [](auto& db) { db.swapItems(9, 9); }, kReadOnly},
      {"swapItems second n", false, 3, [](auto& db) { db.swapItems(0, 3); }, kInvalidParameter},
      {"swapItems first n", false, 3, [](auto& db) { db.swapItems(3, 0); }, kInvalidParameter},
      {"setItemGroup locked, bad index", true, 3, [](auto& db) { db.setItemGroup(3, 0); }, kInvalidParameter},
      {"setItemGroup locked, bad group", true, 3, [](auto& db) { db.setItemGroup(0, 3); }, kInvalidParameter},
      {"setItemGroup locked, good arguments", true, 3, [](auto& db) { db.setItemGroup(0, 1); }, kReadOnly},
      {"setItemGroup group c", false, 3, [](auto& db) { db.setItemGroup(0, 3); }, kInvalidParameter},
      {"sortItems locked, unknown type", true, 3, [](auto& db) { db.sortItems(5); }, kReadOnly},
      {"clear locked", true, 3, [](auto& db) { db.clear(); }, kReadOnly},
      {"addGroup locked, full, null", true, 16, [](auto& db) { db.addGroup(nullptr); }, kReadOnly},
      {"addGroup full, null", false, 16, [](auto& db) { db.addGroup(nullptr); }, kPoolFull},
      {"addGroup null", false, 3, [](auto& db) { db.addGroup(nullptr); }, kNullPointer},
      {"setGroupName locked, null, group 0", true, 3, [](auto& db) { db.setGroupName(0, nullptr); }, kReadOnly},
      {"setGroupName null, group 0", false, 3, [](auto& db) { db.setGroupName(0, nullptr); }, kNullPointer},
      {"setGroupName group 0", false, 3, [](auto& db) { db.setGroupName(0, "x"); }, kInvalidParameter},
      {"setGroupName group c", false, 3, [](auto& db) { db.setGroupName(3, "x"); }, kInvalidParameter},
      {"getGroupName null, bad group", true, 3, [](auto& db) { db.getGroupName(9, nullptr); }, kNullPointer},
      {"getGroupName group c", true, 3, [&](auto& db) { db.getGroupName(3, buffer); }, kInvalidParameter},
      {"removeGroup locked, group 0", true, 3, [](auto& db) { db.removeGroup(0); }, kReadOnly},
      {"removeGroup group 0", false, 3, [](auto& db) { db.removeGroup(0); }, kInvalidParameter},
      {"removeGroup group c", false, 3, [](auto& db) { db.removeGroup(3); }, kInvalidParameter},
      {"removeAllGroups locked", true, 3, [](auto& db) { db.removeAllGroups(); }, kReadOnly},
      {"setPassword locked", true, 3, [](auto& db) { db.setPassword("new"); }, kReadOnly},
      {"setPassword null", false, 3, [](auto& db) { db.setPassword(nullptr); }, kNullPointer},
      {"setPassword 32 characters", false, 3,
       [](auto& db) { db.setPassword("0123456789abcdef0123456789abcdef"); }, kInvalidParameter},
      {"getPassword null", true, 3, [](auto& db) { db.getPassword(nullptr); }, kNullPointer},
      {"unlock with a wrong password", true, 3, [](auto& db) { db.setReadOnly(false, "PW"); }, kWrongPassword},
      {"unlock with a longer password", true, 3, [](auto& db) { db.setReadOnly(false, "pwx"); }, kWrongPassword},
      {"unlock with a null password", true, 3, [](auto& db) { db.setReadOnly(false, nullptr); }, kWrongPassword},
      {"copyDatabase locked with password, null source", true, 3,
       [](auto& db) { db.copyDatabase(nullptr); }, kWrongPassword},
      {"copyDatabase null source", false, 3, [](auto& db) { db.copyDatabase(nullptr); }, kNullPointer},
      {"mergeDatabase locked, wrong password, null source", true, 3,
       [](auto& db) { db.mergeDatabase(nullptr, "nope"); }, kWrongPassword},
      {"mergeDatabase null source", false, 3, [](auto& db) { db.mergeDatabase(nullptr, ""); }, kNullPointer},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh database for each row, so one row's outcome cannot leak into the next.
    Database db = prepared(c.locked, c.groups);
    const std::string before = describe(*db);
    // The table fixes the check order. The lock is checked first for setItem, insertItem,
    // removeItem, swapItems, sortItems, clear, addGroup and setGroupName, so even bad indexes or
    // null names report read-only. setItemGroup checks its index and group before the lock.
    // getItem, getGroupName and getPassword ignore the lock. copy and merge check the password
    // before the null source.
    EXPECT_EQ(c.error, errorOf([&] { c.op(*db); }));
    // The whole visible state, including lock, password and flag, must match the snapshot taken
    // before the call.
    EXPECT_EQ(before, describe(*db));
  }
}

TEST(ColorDatabase, ItemOperationsKeepListOrder) {
  Database db = prepared(false);
  // Inserting at i puts the new item at position i and shifts the rest. Here the count was 3, so
  // index 3 appends.
  db->insertItem(3, makeItem("end", 1));  // index n appends
  db->insertItem(0, makeItem("start", 2));
  db->insertItem(2, makeItem("mid", 0));
  // Trace: start takes 0, which pushes a to 1; mid at 2 then lands between a and b.
  EXPECT_EQ("start/2 a/0 mid/0 b/1 c/2 end/1", itemNames(*db));
  db->removeItem(2);
  db->removeItem(0);
  EXPECT_EQ("a/0 b/1 c/2 end/1", itemNames(*db));
  db->swapItems(0, 3);
  // Swapping an index with itself is accepted and changes nothing.
  db->swapItems(1, 1);
  EXPECT_EQ("end/1 b/1 c/2 a/0", itemNames(*db));
  // Unlike setItemGroup, which refused group 3 in the table above, setItem does not range-check
  // the item's group, so 7 is stored with only 3 groups present.
  db->setItem(1, makeItem("B", 7));  // a group number is kept as the item carries it
  db->setItemGroup(2, 1);
  // makeItem without a group gives group 0, as the expected "last/0" shows.
  db->addItem(makeItem("last"));
  EXPECT_EQ("end/1 B/7 c/1 a/0 last/0", itemNames(*db));
  EXPECT_EQ(5u, db->getTotItems());
  EXPECT_FALSE(db->isEmpty());
}

TEST(ColorDatabase, GetItemReturnsACopyOfEveryField) {
  Database db = newDatabase();
  ColorDatabaseItem item = makeItem("Teal", 3);
  std::strcpy(item.text, "notes");
  item.value1 = 11;
  item.value2 = -0.5;
  item.value3 = 13;
  item.rawData[63] = 0xEE;
  item.date.year = 2001;
  item.colorSpaces.spaces[4].X = 12.5;
  db->addItem(item);
  ColorDatabaseItem copy = db->getItem(0);
  // getItem returns by value, so editing the copy cannot reach the database.
  copy.value1 = 99;  // a copy: the stored item stays
  EXPECT_EQ(11, db->getItem(0).value1);
  EXPECT_STREQ("notes", copy.text);
  EXPECT_EQ(-0.5, copy.value2);
  EXPECT_EQ(13, copy.value3);
  EXPECT_EQ(0xEE, copy.rawData[63]);
  EXPECT_EQ(2001u, copy.date.year);
  EXPECT_EQ(12.5, copy.colorSpaces.spaces[4].X);
}

TEST(ColorDatabase, ReadingIsAllowedWhileLocked) {
  Database db = prepared(true);
  EXPECT_STREQ("b", db->getItem(1).name);
  EXPECT_EQ("two", groupName(*db, 2));
  EXPECT_EQ("pw", password(*db));
  EXPECT_TRUE(db->hasPassword());
  EXPECT_EQ(3u, db->getTotItems());
  EXPECT_EQ(3u, db->getTotGroups());
  EXPECT_FALSE(db->isFlagged());
  // setFlagged is not blocked by the lock, unlike the other setters.
  db->setFlagged();
  EXPECT_TRUE(db->isFlagged());
}

// Removing group 2 of 4: its items go to 0, items of group 3 become 2, group 1 stays, and the
// old name of group 3 is now group 2's.
TEST(ColorDatabase, RemovingAGroupRenumbersItems) {
  Database db = newDatabase();
  for (const char* g : {"one", "two", "three"}) db->addGroup(g);
  for (unsigned g : {0, 1, 2, 3, 2, 1}) db->addItem(makeItem("x", g));
  // Trace for items in groups 0,1,2,3,2,1: the items of group 2 go to 0, the one in group 3 moves
  // down to 2, and group 1 stays, giving 0,1,0,2,0,1.
  db->removeGroup(2);
  EXPECT_EQ(3u, db->getTotGroups());
  EXPECT_EQ("one", groupName(*db, 1));
  EXPECT_EQ("three", groupName(*db, 2));
  EXPECT_EQ("x/0 x/1 x/0 x/2 x/0 x/1", itemNames(*db));
  char buffer[32];
  // Only groups 0 to 2 remain, so index 3 is now out of range.
  EXPECT_EQ(kInvalidParameter, errorOf([&] { db->getGroupName(3, buffer); }));
}

TEST(ColorDatabase, GroupNamesKeepThirtyOneCharacters) {
  Database db = newDatabase();
  const std::string forty = "0123456789012345678901234567890123456789";
  db->addGroup(forty.c_str());
  // The name field is 32 bytes, so a longer name is cut to 31 characters plus the terminating
  // zero, not refused.
  EXPECT_EQ(forty.substr(0, 31), groupName(*db, 1));
  db->setGroupName(1, "short");  // the field is cleared before the new name
  EXPECT_EQ("short", groupName(*db, 1));
  // An empty name is a valid name, not a null-pointer error.
  db->addGroup("");
  EXPECT_EQ("", groupName(*db, 2));
  EXPECT_EQ("default group", groupName(*db, 0));
}

TEST(ColorDatabase, GroupPoolHoldsSixteen) {
  Database db = newDatabase();
  // Fifteen additions plus the default group make the pool's 16.
  for (unsigned g = 1; g < 16; ++g) db->addGroup(("group " + std::to_string(g)).c_str());
  EXPECT_EQ(16u, db->getTotGroups());
  // A refused group leaves the count at 16, and group 15 stays the last valid index below.
  EXPECT_EQ(kPoolFull, errorOf([&] { db->addGroup("seventeenth"); }));
  EXPECT_EQ(16u, db->getTotGroups());
  EXPECT_EQ("group 15", groupName(*db, 15));
  db->addItem(makeItem("x"));
  db->setItemGroup(0, 15);
  EXPECT_EQ(15, db->getItem(0).group);
}

TEST(ColorDatabase, RemoveAllGroupsLeavesTheDefaultGroup) {
  Database db = prepared(false);
  db->removeAllGroups();
  EXPECT_EQ(1u, db->getTotGroups());
  EXPECT_EQ("default group", groupName(*db, 0));
  // Every item goes back to group 0, whatever group it had.
  EXPECT_EQ("a/0 b/0 c/0", itemNames(*db));
  db->addGroup("fresh");  // the old names are gone from the fields
  EXPECT_EQ("fresh", groupName(*db, 1));
  // Only groups 0 and 1 exist after the reset and one addition.
  EXPECT_EQ(kInvalidParameter, errorOf([&] {
              char b[32];
              db->getGroupName(2, b);
            }));
}

TEST(ColorDatabase, ClearEmptiesAllButTheFlag) {
  Database db = prepared(false);
  db->setFlagged();
  db->clear();
  // clear resets items, groups, the lock and the password, but the flag set just before survives.
  EXPECT_EQ("items:; groups: [default group]; locked 0; password []; flagged 1", describe(*db));
}

// The lock, step by step. Stored password "pw" unless the row says none.
TEST(ColorDatabase, LockAndPassword) {
  // clang-format off
  const struct {
    const char* what;
    const char* stored;  // password set before locking
    bool lockWith;       // setReadOnly(true, lockPassword) first
    const char* lockPassword;
    bool target;  // then setReadOnly(target, given)
    const char* given;
    // Held by value; an empty string means the final call must succeed.
    const std::string error;
    bool lockedAfter;
  } steps[] = {
      {"lock needs no password", "pw", false, nullptr, true, "anything", "", true},
      {"lock with a null password", "pw", false, nullptr, true, nullptr, "", true},
      {"unlock with the stored text", "pw", true, "x", false, "pw", "", false},
      {"unlock with another text", "pw", true, "x", false, "pW", kWrongPassword, true},
      {"unlock with an empty text", "pw", true, "x", false, "", kWrongPassword, true},
      {"unlock with a prefix", "pw", true, "x", false, "p", kWrongPassword, true},
      {"no stored password unlocks with anything", "", true, "x", false, "whatever", "", false},
      {"no stored password unlocks with null", "", true, "x", false, nullptr, "", false},
      {"unlocking an unlocked one does not look at the text", "pw", false, nullptr, false, "bad", "", false},
      {"locking a locked one does not look at the text", "pw", true, "x", true, nullptr, "", true},
      {"31 characters", "0123456789012345678901234567890", true, "x", false,
       "0123456789012345678901234567890", "", false},
  };
  // clang-format on
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    Database db = newDatabase();
    // The database is fresh and unlocked, so setting "" simply leaves no password.
    db->setPassword(s.stored);
    if (s.lockWith) db->setReadOnly(true, s.lockPassword);
    // The rows show that locking never checks the text. Unlocking compares the exact stored text,
    // so case, length and prefix must all match. With no password stored, any text, even null,
    // unlocks. A call that does not change the lock state ignores the text.
    EXPECT_EQ(s.error, errorOf([&] { db->setReadOnly(s.target, s.given); }));
    EXPECT_EQ(s.lockedAfter, db->isReadOnly());
    // In every row the stored password survives locking and unlocking unchanged.
    EXPECT_EQ(s.stored, password(*db));
  }
}

TEST(ColorDatabase, PasswordCanBeReplacedAndRemovedWhileUnlocked) {
  Database db = newDatabase();
  db->setPassword("first");
  db->setPassword("second");
  EXPECT_EQ("second", password(*db));
  // getPassword writes the text and its zero, nothing more.
  char buffer[40];
  // The 'Z' fill shows any write beyond the text. "second" occupies 0 to 5 and its zero is at 6,
  // so byte 7 must still be 'Z'.
  std::memset(buffer, 'Z', sizeof(buffer));
  db->getPassword(buffer);
  EXPECT_STREQ("second", buffer);
  EXPECT_EQ('Z', buffer[7]);
  // While unlocked, an empty password removes it, so hasPassword turns false.
  db->setPassword("");
  EXPECT_FALSE(db->hasPassword());
}

// --- copy ------------------------------------------------------------------------------------

TEST(ColorDatabase, CopyTakesEverythingFromTheSource) {
  Database source = prepared(true);
  source->setFlagged();
  Database target = newDatabase();
  target->addItem(makeItem("old", 0));
  target->addGroup("old group");
  target->setPassword("mine");
  // Copy replaces everything, including the lock, the password and the flag. The target's own
  // item, group and password are gone, not merged.
  target->copyDatabase(source.get());
  EXPECT_EQ(describe(*source), describe(*target));
  EXPECT_EQ(
      "items: a/0 b/1 c/2; groups: [default group] [one] [two]; locked 1; password [pw]; flagged 1",
      describe(*target));

  // An unflagged source clears the flag; a locked target without password is replaced.
  Database plain = newDatabase();
  plain->addItem(makeItem("p", 0));
  Database flaggedTarget = newDatabase();
  flaggedTarget->setFlagged();
  flaggedTarget->setReadOnly(true, "");
  // The target is locked but has no password, so the copy is allowed. It also clears the flag
  // because the source has none, and unlocks because the source is unlocked.
  flaggedTarget->copyDatabase(plain.get());
  EXPECT_EQ("items: p/0; groups: [default group]; locked 0; password []; flagged 0",
            describe(*flaggedTarget));
}

TEST(ColorDatabase, CopyIntoALockedDatabaseWithPasswordIsRefused) {
  Database source = prepared(false);
  Database target = newDatabase();
  target->addItem(makeItem("keep", 0));
  target->setPassword("guard");
  target->setReadOnly(true, "");
  const std::string before = describe(*target);
  // copyDatabase takes no password, so a locked target with a password always refuses it,
  // reporting a wrong password.
  EXPECT_EQ(kWrongPassword, errorOf([&] { target->copyDatabase(source.get()); }));
  EXPECT_EQ(before, describe(*target));
}

TEST(ColorDatabase, CopyingADatabaseIntoItselfChangesNothing) {
  for (bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "locked without password" : "unlocked");
    Database db = prepared(false);
    db->setPassword("");
    db->setFlagged();
    if (locked) db->setReadOnly(true, "");
    const std::string before = describe(*db);
    // Copying from itself must not clear the target before reading the source, or everything would
    // be lost. Both the locked-without-password and the unlocked case must end unchanged.
    db->copyDatabase(db.get());
    EXPECT_EQ(before, describe(*db));
  }
}

// --- merge -----------------------------------------------------------------------------------

// A database of 15 groups merges a source of 3 (items in groups 0, 1, 2): source group 1
// becomes group 15 with its items; source group 2 finds no room and its items go to group 0.
TEST(ColorDatabase, MergeRenumbersSourceGroupsWhileThereIsRoom) {
  Database target = newDatabase();
  // Together with the default group, the target holds 15, leaving one free slot.
  for (unsigned g = 1; g < 15; ++g) target->addGroup(("t" + std::to_string(g)).c_str());
  target->addItem(makeItem("own", 14));
  Database source = prepared(false);
  // Trace: source group 0 maps to the target's group 0. "one" takes the single free slot, 15, so b
  // becomes b/15. "two" finds the pool full, so c falls back to 0.
  target->mergeDatabase(source.get(), "");
  EXPECT_EQ(16u, target->getTotGroups());
  EXPECT_EQ("one", groupName(*target, 15));
  EXPECT_EQ("own/14 a/0 b/15 c/0", itemNames(*target));
  EXPECT_FALSE(target->isReadOnly());
  EXPECT_FALSE(target->hasPassword()) << "the source's password is not taken";
}

TEST(ColorDatabase, MergeAppendsAfterTheOwnGroups) {
  Database target = newDatabase();
  target->addGroup("mine");
  Database source = prepared(false);
  source->setFlagged();
  // A null password is accepted when the target is unlocked.
  target->mergeDatabase(source.get(), nullptr);
  // Trace: "mine" is 1, so source groups 1 and 2 become 2 and 3. The source's flag is taken, but
  // its password "pw" is not.
  EXPECT_EQ(
      "items: a/0 b/2 c/3; groups: [default group] [mine] [one] [two]; locked 0; password []; "
      "flagged 1",
      describe(*target));
}

TEST(ColorDatabase, MergeIntoALockedDatabaseNeedsItsPassword) {
  Database source = prepared(false);
  Database target = newDatabase();
  target->setPassword("guard");
  target->setReadOnly(true, "");
  const std::string before = describe(*target);
  EXPECT_EQ(kWrongPassword, errorOf([&] { target->mergeDatabase(source.get(), "wrong"); }));
  EXPECT_EQ(before, describe(*target));

  // With the right password the merge goes through. The target stays locked, keeps its own
  // password and keeps the unflagged state of the source.
  target->mergeDatabase(source.get(), "guard");
  EXPECT_EQ(
      "items: a/0 b/1 c/2; groups: [default group] [one] [two]; locked 1; password [guard]; "
      "flagged 0",
      describe(*target));
}

TEST(ColorDatabase, MergingALockedSourceLocksTheTarget) {
  Database source = prepared(true);
  Database target = newDatabase();
  // The source's lock is carried over, but its password is not.
  target->mergeDatabase(source.get(), "");
  EXPECT_TRUE(target->isReadOnly());
  EXPECT_FALSE(target->hasPassword());
  // Locked without a password: it can be opened again with anything.
  target->setReadOnly(false, "x");
  EXPECT_FALSE(target->isReadOnly());
}

TEST(ColorDatabase, MergingADatabaseIntoItselfAddsEachItemOnce) {
  Database db = prepared(false);
  // Only the items present before the merge are read, so each is added once rather than looping
  // over its own additions. The groups "one" and "two" are appended again as 3 and 4, and b and c
  // follow them.
  db->mergeDatabase(db.get(), "");
  EXPECT_EQ("a/0 b/1 c/2 a/0 b/3 c/4", itemNames(*db));
  EXPECT_EQ(5u, db->getTotGroups());
  EXPECT_EQ("one", groupName(*db, 3));
  EXPECT_EQ("two", groupName(*db, 4));
}

// --- other implementations as sources ---------------------------------------------------------

namespace {

// A database written by someone else: it answers through the interface only, writes overlong
// names and passwords into the caller's buffer, and can fail half way through its items.
class ForeignDatabase final : public ColorDatabaseInterface {
 public:
  // Public state that each test fills directly before handing the object to copy or merge.
  std::vector<ColorDatabaseItem> items;
  std::vector<std::string> groups{"default group"};
  std::string pass;
  // The all-ones value, which no index of these small item lists reaches, so by default no read
  // fails.
  unsigned failAtItem = ~0u;

  // A no-op because the object lives on the test's stack and the database under test does not own
  // it.
  void destroy() override {}
  void copyDatabase(ColorDatabaseInterface*) override { unused(); }
  void mergeDatabase(ColorDatabaseInterface*, const char*) override { unused(); }
  void loadFromFile(const char*) override { unused(); }
  void saveToFile(const char*) override { unused(); }
  void setItem(unsigned, ColorDatabaseItem) override { unused(); }
  void insertItem(unsigned, ColorDatabaseItem) override { unused(); }
  // Throws runtime_error at failAtItem; at() raises out_of_range for an index past the list.
  ColorDatabaseItem getItem(unsigned index) override {
    if (index == failAtItem) throw std::runtime_error("source failed");
    return items.at(index);
  }
  void addItem(ColorDatabaseItem) override { unused(); }
  void removeItem(unsigned) override { unused(); }
  void swapItems(unsigned, unsigned) override { unused(); }
  void clear() override { unused(); }
  void sortItems(unsigned) override { unused(); }
  void setItemGroup(unsigned, unsigned) override { unused(); }
  void addGroup(const char*) override { unused(); }
  void removeGroup(unsigned) override { unused(); }
  void setGroupName(unsigned, const char*) override { unused(); }
  // Copies the whole stored name with no length limit. That lets a 40-character name reach
  // whatever buffer the database under test passes in.
  void getGroupName(unsigned group, char* name) override {
    // unused() does not return, so strcpy is reached only with a non-null buffer.
    if (name == nullptr) unused();
    std::strcpy(name, groups.at(group).c_str());
  }
  void removeAllGroups() override { unused(); }
  unsigned getTotItems() override { return static_cast<unsigned>(items.size()); }
  // Never locked or flagged, so copy and merge never face a locked source here.
  bool isReadOnly() override { return false; }
  void setReadOnly(bool, const char*) override { unused(); }
  void setPassword(const char*) override { unused(); }
  void getPassword(char* password) override {
    if (password == nullptr) unused();
    std::strcpy(password, pass.c_str());
  }
  bool hasPassword() override { return !pass.empty(); }
  bool isFlagged() override { return false; }
  void setFlagged() override { unused(); }
  bool isEmpty() override { return items.empty(); }
  unsigned getTotGroups() override { return static_cast<unsigned>(groups.size()); }

 private:
  // Any operation beyond what copy and merge need throws logic_error, so a test fails if they call
  // one.
  [[noreturn]] static void unused() { throw std::logic_error("not used by copy or merge"); }
};

}  // namespace

TEST(ColorDatabase, ForeignSourcesCannotWritePastOurFields) {
  ForeignDatabase source;
  source.items = {makeItem("f", 1)};
  source.groups.push_back(std::string(40, 'n'));
  Database target = newDatabase();
  // The 40-character group name arrives cut to 31 characters, like names added directly.
  target->copyDatabase(&source);
  EXPECT_EQ(std::string(31, 'n'), groupName(*target, 1));
  target->mergeDatabase(&source, "");
  EXPECT_EQ(std::string(31, 'n'), groupName(*target, 2));
  // The copy gives group 1 and item f/1. The merge appends the source's group 1 as group 2, and
  // its item follows as f/2.
  EXPECT_EQ("f/1 f/2", itemNames(*target));

  // A password the database could not keep whole is refused, not cut.
  source.pass = std::string(40, 'p');
  const std::string before = describe(*target);
  // A 40-character password would not fit whole. Copy reports an invalid parameter and the target
  // is unchanged.
  EXPECT_EQ(kInvalidParameter, errorOf([&] { target->copyDatabase(&source); }));
  EXPECT_EQ(before, describe(*target));

  // More than 16 groups cannot be copied.
  source.pass.clear();
  source.groups.assign(17, "g");
  // The source's 17 groups exceed the pool of 16, so the copy is refused before anything changes.
  EXPECT_EQ(kPoolFull, errorOf([&] { target->copyDatabase(&source); }));
  EXPECT_EQ(before, describe(*target));
}

TEST(ColorDatabase, AFailingSourceLeavesTheTargetAsItWas) {
  ForeignDatabase source;
  source.items = {makeItem("f1"), makeItem("f2"), makeItem("f3")};
  // Items 0 and 1 are read, and the read of item 2 throws.
  source.failAtItem = 2;
  Database target = prepared(false);
  const std::string before = describe(*target);
  // The source's runtime_error reaches the caller unchanged, and the target keeps its earlier
  // state.
  EXPECT_THROW(target->copyDatabase(&source), std::runtime_error);
  EXPECT_EQ(before, describe(*target));
  // The same holds for merge, which must not keep the items it read before the failure.
  EXPECT_THROW(target->mergeDatabase(&source, ""), std::runtime_error);
  EXPECT_EQ(before, describe(*target));
}
