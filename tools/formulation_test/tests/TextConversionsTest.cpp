// The tool's own string-to-number conversions: what the standard conversions accept, and the
// exception types and texts that the tool reports.

#include "blendstore_test/TextConversions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using blendstore_test::lastCharacters;
using blendstore_test::toDouble;
using blendstore_test::toInt;

// Expected result of one conversion: a value, or which exception it throws.
enum class Outcome { Value, Invalid, OutOfRange };

// Text `message` of the exception of type E that `call` throws, or "none".
template <typename E, typename Call>
std::string thrown(Call call) {
  try {
    call();
  } catch (const E& e) {
    return e.what();
  }
  return "none";
}

template <typename T>
struct Case {
  const char* text;
  Outcome outcome;
  // Compared only when the outcome is Value.
  T value;
};

// Checks `convert` over `cases`; `name` is the standard conversion whose texts it throws.
template <typename T, std::size_t N, typename Convert>
void check(const Case<T> (&cases)[N], Convert convert, const std::string& name) {
  for (const Case<T>& c : cases) {
    SCOPED_TRACE(c.text);
    switch (c.outcome) {
      case Outcome::Value:
        EXPECT_EQ(convert(c.text), c.value);
        break;
      case Outcome::Invalid:
        EXPECT_EQ(thrown<std::invalid_argument>([&] { convert(c.text); }),
                  "invalid " + name + " argument");
        break;
      case Outcome::OutOfRange:
        EXPECT_EQ(thrown<std::out_of_range>([&] { convert(c.text); }),
                  name + " argument out of range");
        break;
    }
  }
}

TEST(TextConversions, ToIntReadsALeadingWholeNumberOfThirtyTwoBits) {
  const Case<int> cases[] = {
      {"12", Outcome::Value, 12},
      {"12abc", Outcome::Value, 12},
      {" \t\n-7", Outcome::Value, -7},
      {"+3", Outcome::Value, 3},
      {"007", Outcome::Value, 7},
      {"0x10", Outcome::Value, 0},
      {"2147483647", Outcome::Value, 2147483647},
      {"-2147483648", Outcome::Value, -2147483647 - 1},
      {"2147483648", Outcome::OutOfRange, 0},
      {"-2147483649", Outcome::OutOfRange, 0},
      {"99999999999999999999999", Outcome::OutOfRange, 0},
      {"", Outcome::Invalid, 0},
      {"abc", Outcome::Invalid, 0},
      {"-", Outcome::Invalid, 0},
      {"+ 1", Outcome::Invalid, 0},
      {"\t", Outcome::Invalid, 0},
  };
  check(
      cases, [](const std::string& text) { return toInt(text); }, "stoi");
}

TEST(TextConversions, ToDoubleReadsALeadingRealNumberThatADoubleHolds) {
  const Case<double> cases[] = {
      {"0.5", Outcome::Value, 0.5},
      {" 1.5e3xyz", Outcome::Value, 1500},
      {"-.25", Outcome::Value, -0.25},
      {"7,5", Outcome::Value, 7},
      {"1234567", Outcome::Value, 1234567},
      {"1e308", Outcome::Value, 1e308},
      {"", Outcome::Invalid, 0},
      {"abc", Outcome::Invalid, 0},
      {".", Outcome::Invalid, 0},
      {"e5", Outcome::Invalid, 0},
      {"1e400", Outcome::OutOfRange, 0},
      {"-1e400", Outcome::OutOfRange, 0},
      {"1e-400", Outcome::OutOfRange, 0},
  };
  check(
      cases, [](const std::string& text) { return toDouble(text); }, "stod");
}

TEST(TextConversions, LastCharactersOfAShorterTextIsAnInvalidPosition) {
  EXPECT_EQ(lastCharacters("data.csv", 3), "csv");
  EXPECT_EQ(lastCharacters("csv", 3), "csv");
  EXPECT_EQ(lastCharacters("", 0), "");
  // A text shorter than the count asked for throws instead of returning the whole text.
  EXPECT_EQ(thrown<std::out_of_range>([] { lastCharacters("ab", 3); }), "invalid string position");
  EXPECT_EQ(thrown<std::out_of_range>([] { lastCharacters("", 3); }), "invalid string position");
}

}  // namespace
