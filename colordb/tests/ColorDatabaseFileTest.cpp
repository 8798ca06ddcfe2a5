// The binary color database file: its bytes against fixtures laid down field by field from
// the file's layout (DatabaseFileFixtures.h), its checks on reading, and save/load round trips.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <dirent.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "DatabaseFileFixtures.h"
#include "huemetry/Colors.h"
#include "krx_testing/FileSizeLimit.h"
#include "krx_testing/swatchbank/DatabaseTestSupport.h"

using namespace fixtures;
using namespace swatchbank_test;
using huemetry::ColorIlluminantObserver;
using huemetry::ColorXYZ;
using swatchbank::ColorDatabaseItem;

namespace {

// Zeroes the whole field first so the bytes after the name are zero in a saved file, and copies
// one less than the field so a terminator always remains.
void setName(ColorDatabaseItem& item, const char* name) {
  std::memset(item.name, 0, sizeof item.name);
  std::strncpy(item.name, name, sizeof item.name - 1);
}

// Works as setName does, for the item's text field.
void setText(ColorDatabaseItem& item, const char* text) {
  std::memset(item.text, 0, sizeof item.text);
  std::strncpy(item.text, text, sizeof item.text - 1);
}

// Zeroes name, text and rawData of a default item, so the bytes of a saved record depend only on
// what a test sets.
ColorDatabaseItem plainItem(const char* name) {
  ColorDatabaseItem item;
  setName(item, name);
  setText(item, "");
  std::memset(&item.rawData, 0, sizeof item.rawData);
  return item;
}

// Lists a folder's entries without "." and ".."; a folder that cannot be opened gives an empty
// list.
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

// Bytes before the first record: the head and the four bytes of what the damage test calls the
// block marker, which end at 583.
constexpr std::size_t kHead = 584;
// Bytes per record: 16 slots of three 4-byte integers (192), a 32-byte name, one group byte, a
// 256-byte text, 7 date bytes, three 4-byte values and 64 raw bytes: 192 + 32 + 1 + 256 + 7 + 12 +
// 64 = 564.
constexpr std::size_t kRecord = 564;

}  // namespace

// The example of a new database's file: every one of its 588 bytes.
TEST(DatabaseFile, NewDatabaseSavesTheExampleBytes) {
  TemporaryFolder folder;
  Database db = newDatabase();
  db->saveToFile(folder.file("empty.cdb").c_str());

  // Eleven leading bytes, 32 password bytes and 21 more zeros up to offset 64, four marker bytes,
  // sixteen 32-byte group fields with only the default group named, then the block marker and the
  // end marker: 11 + 53 + 4 + 512 + 8 = 588.
  Bytes expected{0xDB, 0x73, 0x3B, 0x5A, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x01};
  expected.insert(expected.end(), 32 + 21, 0x00);
  expected.insert(expected.end(), {0xFF, 0x11, 0xFF, 0x11});
  const std::string group = "default group";
  expected.insert(expected.end(), group.begin(), group.end());
  expected.insert(expected.end(), 32 - group.size() + 15 * 32, 0x00);
  expected.insert(expected.end(), {0xAA, 0x33, 0xAA, 0x33, 0xFF, 0xFF, 0xFF, 0xFF});
  ASSERT_EQ(588u, expected.size());
  EXPECT_EQ(expected, readFile(folder.file("empty.cdb")));
}

// Three items give 588 + 3 x 564 bytes; every field of a record sits at its offset once the
// block is unscrambled with the record mask.
TEST(DatabaseFile, RecordsSitAtTheirOffsets) {
  TemporaryFolder folder;
  Database db = newDatabase();
  for (int i = 0; i < 3; ++i) {
    // Only the middle record gets distinct values, so finding them at kHead + kRecord checks the
    // record size as well as the field offsets.
    ColorDatabaseItem item = plainItem(i == 1 ? "second" : "other");
    if (i == 1) {
      // Slot 3, for example, is stored from 3.25, -3.5 and 1003, which gives 3250, -3500 and
      // 1003000 thousandths.
      for (unsigned slot = 0; slot < 16; ++slot) {
        item.colorSpaces.setColorSpace(
            ColorXYZ(slot + 0.25, -(slot + 0.5), 1000.0 + slot, ColorIlluminantObserver()),
            pairOfSlot(slot));
      }
      item.group = 0x0102;  // only the low 8 bits are kept
      setText(item, "text of two");
      item.date.year = 2023;
      item.date.month = 11;
      item.date.day = 30;
      item.date.hour = 22;
      item.date.minute = 59;
      item.date.second = 58;
      item.value1 = -7;
      item.value2 = 2.5;
      item.value3 = 123456;
      for (int k = 0; k < 64; ++k) reinterpret_cast<unsigned char*>(&item.rawData)[k] = k + 100;
    }
    db->addItem(item);
  }
  db->saveToFile(folder.file("three.cdb").c_str());

  Bytes file = readFile(folder.file("three.cdb"));
  ASSERT_EQ(2280u, file.size());
  const Bytes scrambled = file;
  // Scrambling the block again restores it, which the record-text test also relies on; the
  // inequality shows the saved block really was scrambled.
  scramble(file, kHead, kHead + 3 * kRecord);
  EXPECT_NE(scrambled, file);
  // The item count sits at offset 8, and the end marker fills the last four bytes, at 2280 - 4 =
  // 2276.
  EXPECT_EQ(3u, file[8]);
  EXPECT_EQ(0xFFFFFFFFu, u32At(file, 2276));

  const std::size_t r = kHead + kRecord;  // the second record
  for (unsigned slot = 0; slot < 16; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(static_cast<std::int32_t>(slot * 1000 + 250), i32At(file, r + slot * 12));
    EXPECT_EQ(-static_cast<std::int32_t>(slot * 1000 + 500), i32At(file, r + slot * 12 + 4));
    EXPECT_EQ(static_cast<std::int32_t>(1000000 + slot * 1000), i32At(file, r + slot * 12 + 8));
  }
  EXPECT_EQ(0, std::memcmp(&file[r + 192],
                           "second\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 32));
  EXPECT_EQ(0x02, file[r + 224]);
  EXPECT_EQ(0, std::memcmp(&file[r + 225], "text of two", 12));
  // The text field runs 256 bytes from 225, so its last byte, at 225 + 255, holds the zero that
  // ends an unterminated text.
  EXPECT_EQ(0, file[r + 225 + 255]);
  const Bytes date{0xE7, 0x07, 11, 30, 22, 59, 58};  // 2023 = 0x07E7
  EXPECT_EQ(date, Bytes(file.begin() + r + 481, file.begin() + r + 488));
  EXPECT_EQ(-7, i32At(file, r + 488));
  // value2 = 2.5 is kept as 250 hundredths.
  EXPECT_EQ(250, i32At(file, r + 492));
  EXPECT_EQ(123456, i32At(file, r + 496));
  for (int k = 0; k < 64; ++k) EXPECT_EQ(k + 100, file[r + 500 + k]);
}

// Coordinates are kept as thousandths truncated toward zero; value2 as hundredths rounded
// half up, floor(v x 100 + 0.5). Expected integers are worked out by hand.
TEST(DatabaseFile, ScaledIntegersTruncateCoordinatesAndRoundValue2) {
  struct Case {
    double coordinate;
    std::int32_t stored;
    double readBack;
  };
  // -0.0009 x 1000 = -0.9 truncates to 0, and 0.0019 gives 1.9 and so 1, where rounding would give
  // -1 and 2. -2147483.0 gives -2147483000, which still fits int32.
  const Case coordinates[] = {{12.3456, 12345, 12.345},
                              {-0.0009, 0, 0.0},
                              {-12.3456, -12345, -12.345},
                              {0.0019, 1, 0.001},
                              {-2147483.0, -2147483000, -2147483.0}};
  struct Value2Case {
    double value2;
    std::int32_t stored;
    double readBack;
  };
  // For -1.234, -123.4 + 0.5 = -122.9 floors to -123. For -1.236, -123.1 floors to -124. For
  // -0.004, 0.1 floors to 0.
  const Value2Case values[] = {{1.234, 123, 1.23},    {1.236, 124, 1.24}, {-1.234, -123, -1.23},
                               {-1.236, -124, -1.24}, {-0.004, 0, 0.0},   {2.5, 250, 2.5}};
  TemporaryFolder folder;
  const std::string path = folder.file("scaled.cdb");
  // Each coordinate case is paired with each value2 case, so 5 x 6 databases are saved and loaded.
  for (const Case& c : coordinates) {
    for (const Value2Case& v : values) {
      SCOPED_TRACE(std::to_string(c.coordinate) + " / " + std::to_string(v.value2));
      Database db = newDatabase();
      ColorDatabaseItem item = plainItem("x");
      // The slot is tagged with the default pair rather than its own, which the slot check below
      // relies on.
      item.colorSpaces.setColorSpace(ColorXYZ(c.coordinate, 0, 0, ColorIlluminantObserver()),
                                     pairOfSlot(0));
      item.value2 = v.value2;
      db->addItem(item);
      db->saveToFile(path.c_str());
      Bytes file = readFile(path);
      scramble(file, kHead, kHead + kRecord);
      // The only record starts at kHead, so slot 0's X is its first four bytes and value2 sits 492
      // bytes in.
      EXPECT_EQ(c.stored, i32At(file, kHead));
      EXPECT_EQ(v.stored, i32At(file, kHead + 492));

      Database back = newDatabase();
      back->loadFromFile(path.c_str());
      const ColorDatabaseItem loaded = back->getItem(0);
      EXPECT_DOUBLE_EQ(c.readBack, loaded.colorSpaces.getColorSpace(pairOfSlot(0)).X);
      EXPECT_DOUBLE_EQ(v.readBack, loaded.value2);
      // Slots saved with the default D65/2 tag come back tagged with their own pair.
      for (unsigned slot : {0u, 7u, 15u}) {
        EXPECT_TRUE(loaded.colorSpaces.getColorSpace(pairOfSlot(slot)).illuminantObserver ==
                    pairOfSlot(slot));
      }
    }
  }
}

// Lock, flag, password and groups travel in the head and come back from it.
TEST(DatabaseFile, HeadCarriesLockFlagPasswordAndGroups) {
  TemporaryFolder folder;
  const std::string path = folder.file("locked.cdb");
  Database db = newDatabase();
  db->addGroup("first");
  db->addGroup("second");
  // Lock, flag and password are all set, so that each can be found in the head below.
  db->setPassword("secret");
  db->setFlagged();
  db->setReadOnly(true, "");
  db->saveToFile(path.c_str());  // allowed while locked

  const Bytes file = readFile(path);
  // The flags byte holds 3 with lock and flag both set; the hand-written file shows that 2 alone
  // means flagged and not locked.
  EXPECT_EQ(3, file[4]);
  EXPECT_EQ(0, file[5]);
  // There are three groups counting the default one. The password field starts at 11, and the
  // group fields start at 68, the default group's field first.
  EXPECT_EQ(3, file[10]);
  EXPECT_EQ(0, std::memcmp(&file[11], "secret\0", 7));
  EXPECT_EQ(0, std::memcmp(&file[68 + 32], "first\0", 6));
  EXPECT_EQ(0, std::memcmp(&file[68 + 64], "second\0", 7));

  Database back = newDatabase();
  // The flag is set beforehand so that the later load of a plain file shows it is cleared, not
  // only set.
  back->setFlagged();
  back->loadFromFile(path.c_str());
  EXPECT_TRUE(back->isReadOnly());
  EXPECT_TRUE(back->isFlagged());
  EXPECT_EQ("secret", password(*back));
  ASSERT_EQ(3u, back->getTotGroups());
  EXPECT_EQ("default group", groupName(*back, 0));
  EXPECT_EQ("first", groupName(*back, 1));
  EXPECT_EQ("second", groupName(*back, 2));

  // An unflagged, unlocked file clears both.
  Database plain = newDatabase();
  plain->saveToFile(path.c_str());
  // Unlocked with the password that was read from the file.
  back->setReadOnly(false, "secret");
  back->loadFromFile(path.c_str());
  EXPECT_FALSE(back->isReadOnly());
  EXPECT_FALSE(back->isFlagged());
  EXPECT_EQ("", password(*back));
}

// A file laid down by hand: scale 100, group fields beyond the count and field 0 ignored, every
// slot tagged with its own pair, the other fields as stored.
TEST(DatabaseFile, ReadsAHandWrittenFile) {
  // Built by the fixtures instead of saved, so reading is checked against the layout apart from
  // the writer.
  HeadFields head;
  // Scale 100 makes stored coordinates hundredths: 1234 reads as 12.34, -5 as -0.05, and slot x
  // 100 as the slot's number.
  head.scale = 100;
  head.items = 2;
  head.groups = 2;
  head.flags = 0x0002;
  // Field 0 is replaced by the library's default group name, and the third field lies beyond the
  // count of 2.
  head.groupNames = {"not the default", "only group", "beyond the count"};
  RecordFields first;
  for (int slot = 0; slot < 16; ++slot) {
    first.xyz[slot][0] = 1234 + slot;
    first.xyz[slot][1] = -5;
    first.xyz[slot][2] = slot * 100;
  }
  first.name = "first";
  first.group = 1;
  first.text = "a text";
  first.year = 1999;
  first.month = 12;
  first.day = 31;
  first.hour = 23;
  first.minute = 58;
  first.second = 57;
  first.value1 = -100;
  first.value2 = -1234;
  first.value3 = 77;
  first.rawFill = 9;
  RecordFields second;
  second.name = "second";
  // A group byte of 200 is kept as stored, although only two groups exist.
  second.group = 200;

  TemporaryFolder folder;
  const std::string path = folder.file("hand.cdb");
  writeFile(path, databaseFile(head, {first, second}));
  Database db = newDatabase();
  db->loadFromFile(path.c_str());

  ASSERT_EQ(2u, db->getTotItems());
  ASSERT_EQ(2u, db->getTotGroups());
  EXPECT_EQ("default group", groupName(*db, 0));
  EXPECT_EQ("only group", groupName(*db, 1));
  EXPECT_TRUE(db->isFlagged());
  EXPECT_FALSE(db->isReadOnly());

  const ColorDatabaseItem item = db->getItem(0);
  for (unsigned slot = 0; slot < 16; ++slot) {
    SCOPED_TRACE(slot);
    const ColorXYZ xyz = item.colorSpaces.getColorSpace(pairOfSlot(slot));
    EXPECT_DOUBLE_EQ((1234 + slot) / 100.0, xyz.X);
    EXPECT_DOUBLE_EQ(-0.05, xyz.Y);
    EXPECT_DOUBLE_EQ(slot * 1.0, xyz.Z);
    EXPECT_TRUE(xyz.illuminantObserver == pairOfSlot(slot));
  }
  EXPECT_STREQ("first", item.name);
  EXPECT_EQ(1, item.group);
  EXPECT_STREQ("a text", item.text);
  EXPECT_EQ(1999u, item.date.year);
  EXPECT_EQ(12u, item.date.month);
  EXPECT_EQ(31u, item.date.day);
  EXPECT_EQ(23u, item.date.hour);
  EXPECT_EQ(58u, item.date.minute);
  EXPECT_EQ(57u, item.date.second);
  EXPECT_EQ(-100, item.value1);
  EXPECT_DOUBLE_EQ(-12.34, item.value2);
  EXPECT_EQ(77, item.value3);
  for (int k = 0; k < 64; ++k)
    EXPECT_EQ(9 + k, reinterpret_cast<const unsigned char*>(&item.rawData)[k]);
  EXPECT_EQ(200, db->getItem(1).group);
  EXPECT_STREQ("second", db->getItem(1).name);
}

// Names, texts, group names and the password without their terminating zero are cut to
// their fields' capacity, never read past them.
TEST(DatabaseFile, UnterminatedFieldsAreCut) {
  // Each string fills its whole field without a zero, so the reader keeps the capacity less one:
  // 31 of 32, and 255 of 256.
  const std::string name32(32, 'n'), text256(256, 't'), password32(32, 'p'), group32(32, 'g');
  HeadFields head;
  head.items = 1;
  head.groups = 2;
  head.password = password32.c_str();
  head.groupNames = {"default group", group32.c_str()};
  RecordFields record;
  record.name = name32.c_str();
  record.text = text256.c_str();
  TemporaryFolder folder;
  const std::string path = folder.file("full.cdb");
  writeFile(path, databaseFile(head, {record}));

  Database db = newDatabase();
  db->loadFromFile(path.c_str());
  const ColorDatabaseItem item = db->getItem(0);
  EXPECT_EQ(std::string(31, 'n'), std::string(item.name));
  EXPECT_EQ(std::string(255, 't'), std::string(item.text));
  EXPECT_EQ(std::string(31, 'p'), password(*db));
  EXPECT_EQ(std::string(31, 'g'), groupName(*db, 1));
}

// A record's name and text are taken up to their terminating zero: bytes after it in the field
// do not reach the item (nor a file saved from it again).
TEST(DatabaseFile, RecordTextsEndAtTheirZero) {
  HeadFields head;
  head.items = 1;
  RecordFields record;
  record.name = "ab";
  record.text = "note";
  Bytes bytes = databaseFile(head, {record});
  scramble(bytes, kHead, kHead + kRecord);
  // The fixture bytes are unscrambled, changed inside the record and scrambled back, so the file
  // stays valid apart from the junk.
  std::memcpy(&bytes[kHead + 192 + 3], "junk", 4);        // after "ab" and its zero
  std::memcpy(&bytes[kHead + 225 + 5 + 100], "junk", 4);  // well after "note" and its zero
  scramble(bytes, kHead, kHead + kRecord);
  TemporaryFolder folder;
  const std::string path = folder.file("junk.cdb");
  writeFile(path, bytes);

  Database db = newDatabase();
  db->loadFromFile(path.c_str());
  const ColorDatabaseItem item = db->getItem(0);
  const char name[32] = "ab";
  const char text[256] = "note";
  // Comparing the whole fields checks that every byte after the zero is zero as well.
  EXPECT_EQ(0, std::memcmp(name, item.name, sizeof name));
  EXPECT_EQ(0, std::memcmp(text, item.text, sizeof text));
}

// The group count is read as a signed 8-bit number; a negative one names no group fields, so
// the file loads with the default group alone.
TEST(DatabaseFile, NegativeGroupCountLoadsNoGroups) {
  HeadFields head;
  head.items = 1;
  head.groups = 0x90;  // -112
  // The second name would make a group if a count of 144 were taken as positive.
  head.groupNames = {"default group", "not read"};
  RecordFields record;
  record.name = "kept";
  TemporaryFolder folder;
  const std::string path = folder.file("negative.cdb");
  writeFile(path, databaseFile(head, {record}));

  Database db = newDatabase();
  db->loadFromFile(path.c_str());
  EXPECT_EQ(1u, db->getTotGroups());
  EXPECT_EQ("default group", groupName(*db, 0));
  ASSERT_EQ(1u, db->getTotItems());
  EXPECT_STREQ("kept", db->getItem(0).name);
}

// Each damage to a valid file gives code 9 and an empty, unlocked database without password.
TEST(DatabaseFile, DamagedFilesAreRefused) {
  HeadFields head;
  head.items = 1;
  head.flags = 3;
  head.password = "pw";
  // One default record; flags 3 and a password show whether a refused load leaves them behind.
  const Bytes valid = databaseFile(head, {RecordFields{}});
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  };
  // Writes a 16-bit value low byte first, as the count and scale fields are laid out.
  auto setU16 = [](Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8;
  };
  // "block one byte short" drops the byte just before the end marker. "item count beyond the
  // block" claims two records where the block holds one.
  const std::vector<Case> cases = {
      {"magic", [](Bytes& b) { b[0] ^= 0x01; }},
      {"head marker", [](Bytes& b) { b[66] ^= 0x80; }},
      {"block marker", [](Bytes& b) { b[583] ^= 0x01; }},
      {"block one byte short", [](Bytes& b) { b.erase(b.end() - 5); }},
      {"end marker", [](Bytes& b) { b.back() = 0xFE; }},
      {"end marker missing", [](Bytes& b) { b.erase(b.end() - 4, b.end()); }},
      {"item count negative", [&](Bytes& b) { setU16(b, 8, 0xFFFF); }},
      {"item count beyond the block", [&](Bytes& b) { setU16(b, 8, 2); }},
      {"group count 17", [](Bytes& b) { b[10] = 17; }},
      {"scale 0", [&](Bytes& b) { setU16(b, 6, 0); }},
      {"scale negative", [&](Bytes& b) { setU16(b, 6, 0x8000); }},
  };
  TemporaryFolder folder;
  const std::string path = folder.file("damaged.cdb");
  writeFile(path, valid);
  // The undamaged file loads, so each refusal below comes from its single damage.
  Database check = newDatabase();
  check->loadFromFile(path.c_str());
  ASSERT_EQ(1u, check->getTotItems());

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = valid;
    c.damage(bytes);
    writeFile(path, bytes);
    Database db = newDatabase();
    // A filled, locked database before each load shows that a refused load still empties and
    // unlocks it.
    db->addItem(plainItem("kept?"));
    db->setReadOnly(true, "");
    EXPECT_EQ(kInvalidFile, errorOf([&] { db->loadFromFile(path.c_str()); }));
    EXPECT_TRUE(db->isEmpty());
    EXPECT_FALSE(db->isReadOnly());
    EXPECT_EQ("", password(*db));
  }
}

// Whatever offset a valid file is cut at, loading it gives code 9 and an empty, unlocked
// database; the whole file loads; bytes after the end marker are ignored.
TEST(DatabaseFile, TruncationAtEveryOffsetIsRefused) {
  HeadFields head;
  head.items = 2;
  head.groups = 3;
  head.flags = 3;
  head.password = "pw";
  head.groupNames = {"default group", "g1", "g2"};
  RecordFields a, b;
  a.name = "a";
  b.name = "b";
  const Bytes valid = databaseFile(head, {a, b});
  TemporaryFolder folder;
  const std::string path = folder.file("cut.cdb");
  Database db = newDatabase();
  // Every proper prefix is tried, from the empty file to one byte short of the whole.
  for (std::size_t size = 0; size < valid.size(); ++size) {
    writeFile(path, Bytes(valid.begin(), valid.begin() + size));
    // One database serves every size, so each refusal is checked starting from whatever the
    // previous refusal left.
    ASSERT_EQ(kInvalidFile, errorOf([&] { db->loadFromFile(path.c_str()); })) << size;
    ASSERT_TRUE(db->isEmpty()) << size;
    ASSERT_FALSE(db->isReadOnly()) << size;
    ASSERT_EQ("", password(*db)) << size;
  }
  // Five bytes after the end marker change nothing; the load succeeds and the file's lock comes
  // back.
  Bytes longer = valid;
  longer.insert(longer.end(), {1, 2, 3, 4, 5});
  writeFile(path, longer);
  db->loadFromFile(path.c_str());
  EXPECT_EQ(2u, db->getTotItems());
  EXPECT_TRUE(db->isReadOnly());
}

// A database the file cannot hold, or a value whose scaled integer does not fit 32 bits, is
// refused with code 2 before the file is touched.
TEST(DatabaseFile, SaveRefusesWhatTheFileCannotHold) {
  TemporaryFolder folder;
  const std::string path = folder.file("old.cdb");
  writeText(path, "old contents");

  struct Case {
    const char* what;
    double coordinate;
    double value2;
  };
  // 2147483.648 x 1000 = 2147483648, one above the int32 maximum; -2147483.649 gives one below the
  // minimum; 21474836.48 x 100 + 0.5 exceeds it for value2.
  const Case cases[] = {{"coordinate above the range", 2147483.648, 0},
                        {"coordinate below the range", -2147483.649, 0},
                        {"coordinate not a number", std::nan(""), 0},
                        {"coordinate infinite", std::numeric_limits<double>::infinity(), 0},
                        {"value2 above the range", 0, 21474836.48},
                        {"value2 not a number", 0, std::nan("")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Database db = newDatabase();
    // A valid item comes before the bad one, and the file still stays as it was, so the refusal
    // does not depend on the first item alone.
    db->addItem(plainItem("fine"));
    ColorDatabaseItem item = plainItem("bad");
    item.colorSpaces.setColorSpace(ColorXYZ(0, c.coordinate, 0, ColorIlluminantObserver()),
                                   pairOfSlot(15));
    item.value2 = c.value2;
    db->addItem(item);
    EXPECT_EQ(kInvalidParameter, errorOf([&] { db->saveToFile(path.c_str()); }));
    EXPECT_EQ(Bytes({'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 's'}), readFile(path));
  }

  Database many = newDatabase();
  const ColorDatabaseItem item = plainItem("many");
  // 32767 items is the most the file takes; one more is refused, and the 12-byte old file stays.
  for (int i = 0; i < 32767; ++i) many->addItem(item);
  many->saveToFile(folder.file("most.cdb").c_str());
  // 588 + 564 x 32767 bytes.
  EXPECT_EQ(588u + 564u * 32767u, readFile(folder.file("most.cdb")).size());
  many->addItem(item);
  EXPECT_EQ(kInvalidParameter, errorOf([&] { many->saveToFile(path.c_str()); }));
  EXPECT_EQ(12u, readFile(path).size());

  Database back = newDatabase();
  back->loadFromFile(folder.file("most.cdb").c_str());
  EXPECT_EQ(32767u, back->getTotItems());
}

// A write that fails (here: the process's file size limit) is reported with code 8 and leaves
// the previous file as it was, with no partial file beside it; a path that cannot be saved to
// raises 5 and changes nothing.
TEST(DatabaseFile, FailedSaveKeepsThePreviousFile) {
  TemporaryFolder folder;
  const std::string path = folder.file("keep.cdb");
  Database small = newDatabase();
  small->saveToFile(path.c_str());
  const Bytes before = readFile(path);
  ASSERT_EQ(588u, before.size());

  Database big = newDatabase();
  for (int i = 0; i < 3; ++i) big->addItem(plainItem("item"));
  {
    // Limits writes to 1000 bytes for this scope, below the 2280 bytes that three items need.
    const krx_testing::FileSizeLimit limit(1000);
    EXPECT_EQ(kCannotSave, errorOf([&] { big->saveToFile(path.c_str()); }));
  }
  EXPECT_EQ(before, readFile(path));
  // Only the original file remains in the folder after the failed save.
  EXPECT_EQ(std::vector<std::string>{"keep.cdb"}, filesIn(folder.path()));

  // A missing folder on the path, and a folder given as the path, both raise 5.
  EXPECT_EQ(kCannotOpen, errorOf([&] { big->saveToFile(folder.file("missing/x.cdb").c_str()); }));
  EXPECT_EQ(kCannotOpen, errorOf([&] { big->saveToFile(folder.path().c_str()); }));
  // An empty path cannot be opened either, nor anything but a plain file, which stays as it is.
  EXPECT_EQ(kCannotOpen, errorOf([&] { big->saveToFile(""); }));
  const std::string fifo = folder.file("fifo.cdb");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
  EXPECT_EQ(kCannotOpen, errorOf([&] { big->saveToFile(fifo.c_str()); }));
  struct stat fifoInfo {};
  // lstat checks the entry itself, which must still be a FIFO after the refusal.
  ASSERT_EQ(0, lstat(fifo.c_str(), &fifoInfo));
  EXPECT_TRUE(S_ISFIFO(fifoInfo.st_mode));
  // A replaced file keeps its permissions.
  ASSERT_EQ(0, chmod(path.c_str(), 0640));
  // With the limit gone, saving over the 0640 file succeeds, and the file now holds three records.
  big->saveToFile(path.c_str());
  struct stat st {};
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 0777);
  EXPECT_EQ(2280u, readFile(path).size());
}

// Random databases saved and loaded again equal the original within the file's precision:
// thousandths for the colors, hundredths for value2.
TEST(DatabaseFile, RoundTripKeepsRandomDatabases) {
  // A fixed seed makes every run draw the same databases.
  std::mt19937 random(20240517);
  std::uniform_real_distribution<double> coordinate(-2000.0, 2000.0);
  std::uniform_int_distribution<int> byte(0, 255), letter('a', 'z'), smallInt(-1000000, 1000000);
  TemporaryFolder folder;
  const std::string path = folder.file("random.cdb");
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    Database db = newDatabase();
    // Over 20 rounds, round % 17 gives 0 to 16 and then 0 to 2. The loop adds groups - 1 named
    // groups to the default one, so there are at most 16 in all.
    const int groups = round % 17;
    for (int g = 1; g < groups && g < 16; ++g) db->addGroup(("group " + std::to_string(g)).c_str());
    std::vector<ColorDatabaseItem> items;
    const int count = std::uniform_int_distribution<int>(0, 40)(random);
    for (int i = 0; i < count; ++i) {
      ColorDatabaseItem item = plainItem("");
      // Names of 1 to 31 letters and texts of 0 to 255 letters fit their 32- and 256-byte fields
      // with a terminator.
      std::string name(std::uniform_int_distribution<int>(1, 31)(random), 'a');
      for (char& c : name) c = static_cast<char>(letter(random));
      setName(item, name.c_str());
      std::string text(std::uniform_int_distribution<int>(0, 255)(random), 'a');
      for (char& c : text) c = static_cast<char>(letter(random));
      setText(item, text.c_str());
      for (unsigned slot = 0; slot < 16; ++slot) {
        item.colorSpaces.setColorSpace(
            ColorXYZ(coordinate(random), coordinate(random), coordinate(random), pairOfSlot(slot)),
            pairOfSlot(slot));
      }
      // Values from 0 to 255 fit the single group byte a record keeps.
      item.group = static_cast<std::uint16_t>(byte(random));
      // Years up to 1990 + 255 = 2245 and days up to 28 keep every date valid in any month.
      item.date.year = 1990 + byte(random);
      item.date.month = 1 + byte(random) % 12;
      item.date.day = 1 + byte(random) % 28;
      item.date.hour = byte(random) % 24;
      item.date.minute = byte(random) % 60;
      item.date.second = byte(random) % 60;
      item.value1 = smallInt(random);
      // value2 within ±2000 gives hundredths far inside 32 bits.
      item.value2 = coordinate(random);
      item.value3 = smallInt(random);
      for (std::size_t k = 0; k < sizeof item.rawData; ++k) {
        reinterpret_cast<unsigned char*>(&item.rawData)[k] =
            static_cast<unsigned char>(byte(random));
      }
      db->addItem(item);
      items.push_back(item);
    }
    if (round % 3 == 0) db->setPassword("pass word");
    if (round % 2 == 0) db->setFlagged();
    if (round % 4 == 0) db->setReadOnly(true, "");
    db->saveToFile(path.c_str());

    Database back = newDatabase();
    back->loadFromFile(path.c_str());
    ASSERT_EQ(items.size(), back->getTotItems());
    EXPECT_EQ(db->getTotGroups(), back->getTotGroups());
    for (unsigned g = 0; g < db->getTotGroups(); ++g)
      EXPECT_EQ(groupName(*db, g), groupName(*back, g));
    EXPECT_EQ(db->isReadOnly(), back->isReadOnly());
    EXPECT_EQ(db->isFlagged(), back->isFlagged());
    EXPECT_EQ(password(*db), password(*back));
    for (std::size_t i = 0; i < items.size(); ++i) {
      const ColorDatabaseItem& want = items[i];
      const ColorDatabaseItem got = back->getItem(static_cast<unsigned>(i));
      for (unsigned slot = 0; slot < 16; ++slot) {
        const ColorXYZ w = want.colorSpaces.getColorSpace(pairOfSlot(slot));
        const ColorXYZ g = got.colorSpaces.getColorSpace(pairOfSlot(slot));
        // Truncating to thousandths moves a coordinate by less than 0.001.
        EXPECT_NEAR(w.X, g.X, 1e-3);
        EXPECT_NEAR(w.Y, g.Y, 1e-3);
        EXPECT_NEAR(w.Z, g.Z, 1e-3);
        EXPECT_TRUE(g.illuminantObserver == pairOfSlot(slot));
      }
      EXPECT_STREQ(want.name, got.name);
      EXPECT_STREQ(want.text, got.text);
      EXPECT_EQ(want.group, got.group);
      EXPECT_EQ(0, want.date.compare(got.date));
      EXPECT_EQ(want.value1, got.value1);
      // Rounding half up moves value2 by at most half a hundredth; the 1e-9 absorbs the double's
      // error.
      EXPECT_NEAR(want.value2, got.value2, 0.005 + 1e-9);
      EXPECT_EQ(want.value3, got.value3);
      EXPECT_EQ(0, std::memcmp(&want.rawData, &got.rawData, sizeof want.rawData));
    }
  }
}

// A null path raises 3 and a path of more than 255 characters 2, before anything changes.
TEST(DatabaseFile, PathsAreCheckedFirst) {
  TemporaryFolder folder;
  // The run of 'p' is 255 - size - 5 characters long, so the folder path must stay short enough to
  // leave it positive.
  if (folder.path().size() > 200) GTEST_SKIP() << "the temporary folder's path is too long";
  // size + 1 + (250 - size) + 4 = 255 characters.
  const std::string longest =
      folder.path() + "/" + std::string(255 - folder.path().size() - 5, 'p') + ".cdb";
  ASSERT_EQ(255u, longest.size());
  // One character more, 256, which both calls must refuse.
  const std::string tooLong = "x" + longest;
  Database db = newDatabase();
  db->addItem(plainItem("kept"));
  db->setPassword("pw");
  db->setReadOnly(true, "");
  // A null path is reported with code 3's text.
  EXPECT_EQ("NULL pointer operation", errorOf([&] { db->saveToFile(nullptr); }));
  EXPECT_EQ("NULL pointer operation", errorOf([&] { db->loadFromFile(nullptr); }));
  EXPECT_EQ(kInvalidParameter, errorOf([&] { db->saveToFile(tooLong.c_str()); }));
  EXPECT_EQ(kInvalidParameter, errorOf([&] { db->loadFromFile(tooLong.c_str()); }));
  // The refusals left the item and the lock as they were.
  EXPECT_EQ(1u, db->getTotItems());
  EXPECT_TRUE(db->isReadOnly());

  // A path of exactly 255 characters is accepted for saving and for loading.
  db->saveToFile(longest.c_str());
  // Unlocking needs the password set earlier; the load then locks the database again from the
  // file's flags.
  db->setReadOnly(false, "pw");
  db->loadFromFile(longest.c_str());
  EXPECT_EQ(1u, db->getTotItems());
  EXPECT_TRUE(db->isReadOnly());
}
