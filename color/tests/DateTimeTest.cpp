/*
 * Tests huemetry::DateTime: printing in both formats, rejecting an unknown format, keeping output
 * within a fixed length when fields are out of range, turning epoch seconds into local time,
 * ordering, and copy or move assignment. The print helper fills its buffer with '#' first, so any
 * byte the call leaves unwritten shows in the result. The scoped TimeZone object sets TZ and
 * restores it when destroyed. Tests that depend on the local zone must create it before any
 * conversion.
 */
#include "huemetry/DateTime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "krx_testing/huemetry/DateTimes.h"

using huemetry::DateTime;
using krx_testing::dateTimeOf;

namespace {

std::string print(const DateTime& t, huemetry::DateTimePrintFormat f) {
  char buffer[64];
  // Any byte that printDateTime does not write stays '#', so a short or overlong result is visible
  // in the returned string.
  std::memset(buffer, '#', sizeof buffer);
  t.printDateTime(buffer, f);
  return buffer;
}

class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    // The old value is copied into old_ because a later setenv may invalidate the pointer getenv
    // returned.
    const char* old = std::getenv("TZ");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("TZ", tz, 1);
    // tzset makes the C runtime reread TZ, so localtime-based conversions use the new zone.
    tzset();
  }
  ~TimeZone() {
    if (hadOld_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    // Calling tzset again means later tests convert in the restored zone.
    tzset();
  }

 private:
  // Separates an unset TZ from an empty one, so the destructor unsets TZ instead of leaving it set
  // to an empty string.
  bool hadOld_ = false;
  std::string old_;
};

}  // namespace

TEST(DateTime, PrintsBothFormatsZeroPadded) {
  const DateTime t = dateTimeOf(2024, 3, 5, 9, 7, 2);
  EXPECT_EQ("2024-03-05 09:07:02", print(t, huemetry::DATE_SPACE_TIME));
  EXPECT_EQ("2024-03-05T09:07:02.000", print(t, huemetry::ISO_8601));
}

TEST(DateTime, UnknownFormatThrowsAndWritesNothing) {
  char buffer[8] = "keep";
  try {
    dateTimeOf(2024, 3, 5, 9, 7, 2)
        .printDateTime(buffer, static_cast<huemetry::DateTimePrintFormat>(2));
    FAIL() << "no exception";
  } catch (const char* text) {
    EXPECT_STREQ("Not a valid DateTimePrintFormat", text);
  }
  // The untouched buffer shows that the format is rejected before anything is written.
  EXPECT_STREQ("keep", buffer);
}

TEST(DateTime, OutOfRangeFieldsStayWithinTheStatedLength) {
  // Every field is far outside its normal range, yet output must stay 23 characters for ISO_8601
  // and 19 for DATE_SPACE_TIME.
  const DateTime wide = dateTimeOf(4294967295u, 255, 4294967295u, 99999, 255, 1000);
  struct Case {
    huemetry::DateTimePrintFormat format;
    std::size_t size;
  };
  for (const Case c : {Case{huemetry::ISO_8601, 24}, Case{huemetry::DATE_SPACE_TIME, 20}}) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    wide.printDateTime(buffer, c.format);
    EXPECT_EQ(c.size - 1, std::strlen(buffer));
    // The terminator sits at index size-1, so every byte from size onward must still be the fill
    // character.
    for (std::size_t i = c.size; i < sizeof buffer; ++i) ASSERT_EQ('#', buffer[i]) << i;
  }
  // A five-digit year shifts the text by one, so the 19-character limit cuts off the last digit of
  // the seconds.
  EXPECT_EQ("12345-01-01 00:00:0",
            print(dateTimeOf(12345, 1, 1, 0, 0, 0), huemetry::DATE_SPACE_TIME));
}

TEST(DateTime, SetDateTimeFollowsTheLocalTimeZone) {
  struct Case {
    const char* tz;
    const char* text;
  };
  // 1700000000 s after the epoch is 2023-11-14 22:13:20 UTC (hand computation: 19675 days).
  for (const Case c : {Case{"UTC0", "2023-11-14 22:13:20"}, Case{"XXX-1", "2023-11-14 23:13:20"},
                       Case{"XXX+5", "2023-11-14 17:13:20"}}) {
    // In POSIX TZ strings the offset is west-positive: "XXX-1" is one hour ahead of UTC (23:13:20)
    // and "XXX+5" is five hours behind (17:13:20).
    TimeZone zone(c.tz);
    DateTime t;
    t.setDateTime(1700000000);
    EXPECT_EQ(c.text, print(t, huemetry::DATE_SPACE_TIME)) << c.tz;
  }
}

TEST(DateTime, DefaultIsTheCurrentLocalTime) {
  TimeZone zone("UTC0");
  const std::time_t before = std::time(nullptr);
  const DateTime now;
  const std::time_t after = std::time(nullptr);
  DateTime lo, hi;
  lo.setDateTime(before);
  hi.setDateTime(after);
  // The default value must fall between the instants taken just before and just after its
  // construction.
  EXPECT_LE(0, now.compare(lo));
  EXPECT_GE(0, now.compare(hi));
}

TEST(DateTime, UnrepresentableTimeKeepsThePreviousValue) {
  TimeZone zone("UTC0");
  DateTime t = dateTimeOf(2024, 3, 5, 9, 7, 2);
  // This instant cannot be converted, so setDateTime leaves the earlier fields in place.
  t.setDateTime(0x7fffffffffffffffLL);
  EXPECT_EQ("2024-03-05 09:07:02", print(t, huemetry::DATE_SPACE_TIME));
}

// The runtime converts times far beyond the 4-digit years, as long as the year fits its int.
// Instants from the proleptic Gregorian day count (days_from_civil of H. Hinnant, computed by
// hand): 2147485547-12-31 23:59:59 is the last second the runtime gives (its years since 1900
// are then the largest int), 0000-01-01 00:00:00 is -62167219200; a second earlier is year -1,
// which the unsigned year cannot hold, so the value stays as it was.
TEST(DateTime, ExtremeYearsAreStoredOnlyWhereTheUnsignedYearHoldsThem) {
  TimeZone zone("UTC0");
  struct Case {
    long long t;
    const char* text;
  };
  for (const Case c : {Case{67768036191676799LL, "2147485547-12-31 23:59:59"},
                       Case{-62167219200LL, "0000-01-01 00:00:00"},
                       Case{-62167219200LL - 1, "2024-03-05 09:07:02"},
                       Case{-67768040609740800LL, "2024-03-05 09:07:02"}}) {
    DateTime t = dateTimeOf(2024, 3, 5, 9, 7, 2);
    t.setDateTime(c.t);
    char buffer[64];
    // The fields are formatted here rather than with printDateTime, whose fixed length would
    // truncate a ten-digit year.
    std::snprintf(buffer, sizeof buffer, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    EXPECT_STREQ(c.text, buffer) << c.t;
  }
}

TEST(DateTime, CompareOrdersFieldByFieldFromTheYear) {
  struct Case {
    DateTime a, b;
    int expected;
  };
  const Case cases[] = {
      {dateTimeOf(2024, 1, 1, 0, 0, 0), dateTimeOf(2024, 1, 1, 0, 0, 0), 0},
      {dateTimeOf(2023, 12, 31, 23, 59, 59), dateTimeOf(2024, 1, 1, 0, 0, 0), -1},
      {dateTimeOf(2024, 1, 1, 0, 0, 1), dateTimeOf(2024, 1, 1, 0, 0, 0), 1},
      {dateTimeOf(2024, 13, 1, 0, 0, 0), dateTimeOf(2024, 12, 31, 23, 59, 59),
       1},  // out of range still orders
      {dateTimeOf(2024, 5, 2, 0, 0, 0), dateTimeOf(2024, 5, 1, 23, 59, 59), 1},
      {dateTimeOf(2024, 5, 1, 10, 0, 0), dateTimeOf(2024, 5, 1, 10, 1, 0), -1},
      {dateTimeOf(0, 0, 0, 0, 0, 0), dateTimeOf(4294967295u, 0, 0, 0, 0, 0),
       -1},  // unsigned, not signed
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, c.a.compare(c.b));
    // Swapping the operands must negate the result, which also checks that equal values give 0
    // both ways.
    EXPECT_EQ(-c.expected, c.b.compare(c.a));
  }
}

TEST(DateTime, AssignmentCopiesAndLeavesTheSource) {
  const DateTime source = dateTimeOf(2024, 3, 5, 9, 7, 2);
  DateTime copy = dateTimeOf(1, 1, 1, 1, 1, 1);
  copy = source;
  EXPECT_EQ(0, copy.compare(source));
  DateTime moved = dateTimeOf(1, 1, 1, 1, 1, 1);
  DateTime from = source;
  moved = std::move(from);
  EXPECT_EQ(0, moved.compare(source));
  // The moved-from object still holds its value, so this move assignment behaves as a copy.
  EXPECT_EQ(0, from.compare(source));
}
