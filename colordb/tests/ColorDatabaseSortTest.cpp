#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "krx_testing/swatchbank/DatabaseTestSupport.h"
#include "krx_testing/swatchbank/SelectionSortOracle.h"

using swatchbank::ColorDatabaseItem;
using swatchbank_test::Database;
using swatchbank_test::errorOf;
using swatchbank_test::makeItem;
using swatchbank_test::newDatabase;

namespace {

// Names with a tag in value1 so that equal names can be told apart.
Database databaseOf(const std::vector<ColorDatabaseItem>& items) {
  Database db = newDatabase();
  for (const ColorDatabaseItem& item : items) db->addItem(item);
  return db;
}

ColorDatabaseItem tagged(const char* name, int tag) {
  ColorDatabaseItem item = makeItem(name);
  item.value1 = tag;
  return item;
}

ColorDatabaseItem dated(unsigned year, unsigned month, unsigned day, unsigned second, int tag) {
  ColorDatabaseItem item = tagged("", tag);
  item.date.year = year;
  item.date.month = month;
  item.date.day = day;
  item.date.hour = 0;
  item.date.minute = 0;
  item.date.second = second;
  return item;
}

std::string order(swatchbank::ColorDatabaseInterface& db) {
  std::string text;
  for (unsigned i = 0; i < db.getTotItems(); ++i) {
    const ColorDatabaseItem item = db.getItem(i);
    text += std::string(i ? " " : "") + item.name + std::to_string(item.value1);
  }
  return text;
}

}  // namespace

// Hand-worked selection sorts: equal keys keep the order the exchanges leave them in.
TEST(ColorDatabaseSort, OrdersLikeTheSelectionSort) {
  const struct {
    const char* what;
    std::vector<ColorDatabaseItem> items;
    unsigned sortType;
    const char* expected;
  } cases[] = {
      {"descending", {tagged("b", 1), tagged("c", 2), tagged("a", 3)}, 0, "c2 b1 a3"},
      {"ascending", {tagged("b", 1), tagged("c", 2), tagged("a", 3)}, 1, "a3 b1 c2"},
      // Position 0 is exchanged with the b; the two a's are never exchanged with each other.
      {"descending ties", {tagged("a", 1), tagged("a", 2), tagged("b", 3)}, 0, "b3 a2 a1"},
      {"prefix first", {tagged("abc", 1), tagged("ab", 2)}, 1, "ab2 abc1"},
      {"upper case before lower", {tagged("a", 1), tagged("B", 2)}, 1, "B2 a1"},
      {"bytes above 127 after ASCII",
       {tagged("\xC3\xA9", 1), tagged("z", 2)},
       1,
       "z2 \xC3\xA9"
       "1"},
      {"unknown type moves nothing", {tagged("b", 1), tagged("a", 2)}, 5, "b1 a2"},
      {"newest first",
       {dated(2023, 12, 31, 59, 1), dated(2024, 1, 1, 0, 2), dated(2024, 1, 1, 0, 3)},
       2,
       "2 3 1"},
      {"oldest first",
       {dated(2024, 1, 1, 1, 1), dated(2024, 1, 1, 0, 2), dated(2023, 12, 31, 59, 3)},
       3,
       "3 2 1"},
      // A month written as 13 still orders by its number.
      {"date fields as stored", {dated(2024, 13, 1, 0, 1), dated(2024, 12, 31, 0, 2)}, 3, "2 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Database db = databaseOf(c.items);
    db->sortItems(c.sortType);
    EXPECT_EQ(c.expected, order(*db));
  }
}

// A caller may fill all 32 bytes of a name without a terminating zero: the field's end bounds
// the comparison, and a 31-character prefix still sorts first.
TEST(ColorDatabaseSort, NamesFillingTheWholeFieldCompareWithinIt) {
  ColorDatabaseItem full = tagged("", 1);
  std::memset(full.name, 'x', sizeof(full.name));
  ColorDatabaseItem prefix = tagged("", 2);
  std::memset(prefix.name, 'x', sizeof(prefix.name) - 1);
  Database db = databaseOf({full, prefix, full});
  db->sortItems(1);
  EXPECT_EQ(2, db->getItem(0).value1);
  db->sortItems(0);
  EXPECT_EQ(2, db->getItem(2).value1);
}

TEST(ColorDatabaseSort, OneItemOrNoneStaysAsItIs) {
  Database db = newDatabase();
  db->sortItems(1);
  db->addItem(tagged("only", 1));
  db->sortItems(0);
  EXPECT_EQ("only1", order(*db));
}

TEST(ColorDatabaseSort, ALockedDatabaseIsNotSorted) {
  Database db = databaseOf({tagged("b", 1), tagged("a", 2)});
  db->setReadOnly(true, "");
  EXPECT_EQ("Operation on read only database", errorOf([&] { db->sortItems(1); }));
  EXPECT_EQ("Operation on read only database", errorOf([&] { db->sortItems(5); }));
  EXPECT_EQ("b1 a2", order(*db));
}

// Random databases with few distinct names and dates, so that most keys are shared: the
// library's sort must leave exactly the order of the literal selection sort.
TEST(ColorDatabaseSort, AgreesWithTheLiteralSelectionSortOnManyTies) {
  std::mt19937 random(20240305);
  for (unsigned sortType = 0; sortType < 4; ++sortType) {
    for (unsigned size : {2u, 3u, 7u, 64u, 257u, 1000u}) {
      for (unsigned distinct : {1u, 3u, 20u}) {
        std::uniform_int_distribution<unsigned> key(0, distinct - 1);
        std::vector<ColorDatabaseItem> items;
        for (unsigned i = 0; i < size; ++i) {
          const unsigned k = key(random);
          ColorDatabaseItem item = dated(2020 + k % 2, 1 + k % 3, 1 + k, 0, static_cast<int>(i));
          const std::string name = std::string(k % 4, 'a') + static_cast<char>('a' + k % 5);
          std::strcpy(item.name, name.c_str());
          items.push_back(item);
        }
        Database db = databaseOf(items);
        swatchbank_test::literalSelectionSort(items, sortType);
        db->sortItems(sortType);
        ASSERT_EQ(items.size(), db->getTotItems());
        for (unsigned i = 0; i < size; ++i) {
          ASSERT_EQ(items[i].value1, db->getItem(i).value1)
              << "type " << sortType << ", " << size << " items, " << distinct << " keys, position "
              << i;
        }
      }
    }
  }
}
