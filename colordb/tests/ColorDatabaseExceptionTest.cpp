#include "swatchbank/ColorDatabaseException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <string>

#include "krx_testing/swatchbank/DatabaseTestSupport.h"

using ColorDatabaseExceptions::ColorDatabaseException;

// Every code and its text as the library's callers know it; codes 0 and 15 and anything above
// 16 have no text of their own. "Functionnot" is spelt as callers know it.
TEST(ColorDatabaseException, CarriesTheTextOfItsCode) {
  const struct {
    unsigned code;
    const char* text;
  } cases[] = {
      {0, "Unknown exception"},
      {1, "General failure"},
      {2, "Not a valid parameter"},
      {3, "NULL pointer operation"},
      {4, "Index out of range"},
      {5, "Can't open requested database file"},
      {6, "Problem closing a file handler"},
      {7, "Can't load database file"},
      {8, "Can't save database file"},
      {9, "Not a valid database file"},
      {10, "Functionnot implemented"},
      {11, "Operation on read only database"},
      {12, "Not a valid group ID"},
      {13, "Groups pool is full"},
      {14, "No groups created"},
      {15, "Unknown exception"},
      {16, "Wrong database password"},
      {17, "Unknown exception"},
      {4294967295u, "Unknown exception"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(c.text, ColorDatabaseException(c.code).what()) << "code " << c.code;
  }
}

TEST(ColorDatabaseException, CopiesCarryTheText) {
  const ColorDatabaseException original(16);
  const ColorDatabaseException copy(original);
  ColorDatabaseException assigned(1);
  assigned = original;
  EXPECT_STREQ("Wrong database password", copy.what());
  EXPECT_STREQ("Wrong database password", assigned.what());
  EXPECT_NE(original.what(), copy.what()) << "each copy holds its own text";
}

// Callers catch the public base or std::exception, whatever the library raised; here an error
// raised inside the library by a database operation.
TEST(ColorDatabaseException, IsCaughtAsTheLibraryBaseAndAsStdException) {
  auto db = swatchbank_test::newDatabase();
  try {
    db->getItem(0);
    FAIL() << "no error raised";
  } catch (const swatchbank::SwatchbankException& e) {
    EXPECT_STREQ("Not a valid parameter", e.what());
  }
  try {
    db->addGroup(nullptr);
    FAIL() << "no error raised";
  } catch (const std::exception& e) {
    EXPECT_STREQ("NULL pointer operation", e.what());
  }
}
