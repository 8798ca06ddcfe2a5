// A snapshot whose second database cannot be made: the first one is ended, not leaked.
//
// This program puts its own createColorDatabase in front of the database library's (the
// project library finds the program's definition first), handing out counting databases and
// failing on request.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "CountingDatabase.h"
#include "krx520_interface_project_lib/LogData.h"

namespace {

std::vector<std::string> ended;
int made = 0;
int failOnCall = 0;  // 0: never fail

}  // namespace

namespace swatchbank {
extern "C" __attribute__((visibility("default"))) ColorDatabaseInterface* createColorDatabase() {
  ++made;
  if (made == failOnCall) throw std::bad_alloc();
  return new CountingDatabase(made == 1 ? "first" : "second", ended);
}
}  // namespace swatchbank

using krx520_interface_project_lib::LogData;

class LogDataConstruction : public ::testing::Test {
 protected:
  void SetUp() override {
    ended.clear();
    made = 0;
    failOnCall = 0;
  }
};

TEST_F(LogDataConstruction, MakesTheMeasureDatabaseFirstAndEndsItFirst) {
  {
    const LogData d;
    ASSERT_EQ(2, made);
    d.measureDatabase->addItem(swatchbank::ColorDatabaseItem());
    EXPECT_EQ(1u, d.measureDatabase->getTotItems());
    EXPECT_EQ(0u, d.referenceDatabase->getTotItems());
  }
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), ended);
}

TEST_F(LogDataConstruction, AFailedSecondDatabaseEndsTheFirst) {
  failOnCall = 2;
  EXPECT_THROW(LogData(), std::bad_alloc);
  EXPECT_EQ((std::vector<std::string>{"first"}), ended);
}

TEST_F(LogDataConstruction, AFailedFirstDatabaseEndsNothing) {
  failOnCall = 1;
  EXPECT_THROW(LogData(), std::bad_alloc);
  EXPECT_TRUE(ended.empty());
}
