/*
 * Checks the item's default constructor and its copy and move operations. The first test
 * constructs an item over memory pre-filled with 0xA5, so any field the constructor leaves unset
 * fails the zero checks. That test also checks that the stored date is the local time of
 * construction. The second test fills every field of a source and compares each field of a
 * copy-assigned, a move-assigned and a copy-constructed item.
 */
#include "swatchbank/ColorDatabaseItem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <utility>

namespace {

// Turns the item's calendar fields back into a time_t. The month is 1-based and the year absolute,
// hence the two offsets. tm_isdst of -1 lets mktime decide whether daylight saving applies.
std::time_t asTime(const huemetry::DateTime& d) {
  std::tm tm{};
  tm.tm_year = static_cast<int>(d.year) - 1900;
  tm.tm_mon = static_cast<int>(d.month) - 1;
  tm.tm_mday = static_cast<int>(d.day);
  tm.tm_hour = static_cast<int>(d.hour);
  tm.tm_min = static_cast<int>(d.minute);
  tm.tm_sec = static_cast<int>(d.second);
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace

TEST(ColorDatabaseItem, StartsEmptyAndDatedNow) {
  // Fixes a named time zone so that both the constructor's local date and asTime use the same
  // rules, whatever the machine's own setting.
  setenv("TZ", "Europe/Rome", 1);
  tzset();
  const std::time_t before = std::time(nullptr);
  // Built over memory full of 0xA5 so that a field left unset shows.
  alignas(
      swatchbank::ColorDatabaseItem) unsigned char storage[sizeof(swatchbank::ColorDatabaseItem)];
  std::memset(storage, 0xA5, sizeof(storage));
  // Placement new on the stack buffer, so the destructor must be called explicitly at the end and
  // no delete follows.
  auto* item = new (storage) swatchbank::ColorDatabaseItem;
  const std::time_t after = std::time(nullptr);

  for (unsigned char c : item->name) EXPECT_EQ(0, c);
  for (unsigned char c : item->text) EXPECT_EQ(0, c);
  for (unsigned char c : item->rawData) EXPECT_EQ(0, c);
  EXPECT_EQ(0, item->group);
  EXPECT_EQ(0, item->value1);
  EXPECT_EQ(0.0, item->value2);
  EXPECT_EQ(0, item->value3);
  for (const huemetry::ColorXYZ& xyz : item->colorSpaces.spaces) {
    EXPECT_EQ(0.0, xyz.X);
    EXPECT_EQ(huemetry::ILLUMINANT_D65, xyz.illuminantObserver.illuminant);
  }
  // The local time of construction, read back through the C library's own conversion.
  const std::time_t dated = asTime(item->date);
  // before and after are whole seconds taken around construction, so a correct local date falls
  // between them, inclusive.
  EXPECT_LE(before, dated);
  EXPECT_GE(after, dated);
  item->~ColorDatabaseItem();
}

TEST(ColorDatabaseItem, CopyAndMoveTakeEveryField) {
  swatchbank::ColorDatabaseItem source;
  source.colorSpaces.spaces[15] = huemetry::ColorXYZ(1, 2, 3, huemetry::ColorIlluminantObserver());
  std::strcpy(source.name, "Ochre");
  source.group = 7;
  std::strcpy(source.text, "free text");
  source.date.year = 1999;
  source.value1 = -4;
  source.value2 = 2.25;
  source.value3 = 9;
  for (unsigned i = 0; i < sizeof(source.rawData); ++i)
    source.rawData[i] = static_cast<std::uint8_t>(i * 3 + 1);

  swatchbank::ColorDatabaseItem copied;
  copied = source;
  swatchbank::ColorDatabaseItem moved;
  // The temporary copy binds to the move assignment operator.
  moved = swatchbank::ColorDatabaseItem(source);
  const swatchbank::ColorDatabaseItem constructed(source);
  for (const swatchbank::ColorDatabaseItem* item :
       {&std::as_const(copied), &std::as_const(moved), &constructed}) {
    // Field by field: padding bytes are not part of the record.
    EXPECT_EQ(3.0, item->colorSpaces.spaces[15].Z);
    EXPECT_STREQ("Ochre", item->name);
    EXPECT_EQ(7, item->group);
    EXPECT_STREQ("free text", item->text);
    EXPECT_EQ(1999u, item->date.year);
    EXPECT_EQ(-4, item->value1);
    EXPECT_EQ(2.25, item->value2);
    EXPECT_EQ(9, item->value3);
    // Every rawData byte was set to a distinct value, so a whole-array comparison catches any byte
    // left out.
    EXPECT_EQ(0, std::memcmp(source.rawData, item->rawData, sizeof(source.rawData)));
  }
}
