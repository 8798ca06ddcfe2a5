// The settings file of mode 1: its lines, keys and numbers, its limits and failures, and the
// print of what was read.

#include "blendstore_test/GenerateDatabaseSettings.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "krx_testing/ScopedWorkingFolder.h"

namespace {

using blendstore_test::GenerateDatabaseSettings;
using blendstore_test::loadGenerateDatabaseSettings;
using blendstore_test::printGenerateDatabaseSettings;
using Strings = std::vector<std::string>;

struct Loaded {
  GenerateDatabaseSettings settings;
  std::string out;    // standard output while loading
  std::string error;  // "<type>: <text>" of the exception, "" without one
};

// Loads `content` as the settings file of the working folder, starting from `settings`.
Loaded load(const krx_testing::ScopedWorkingFolder& folder, const std::string& content,
            GenerateDatabaseSettings settings = {}) {
  // Written under the file name the one-argument load reads from the working folder; each case
  // overwrites the previous content.
  folder.write("generateDatabaseSettings.ini", content);
  Loaded loaded;
  // Unknown keys are reported on standard output, which the cases compare.
  testing::internal::CaptureStdout();
  try {
    // settings is a copy taken by value, so loaded.settings shows what loading left even when it
    // threw.
    loadGenerateDatabaseSettings(settings);
  } catch (const std::invalid_argument& e) {
    // The prefix tells a bad number, a number that does not fit and a file or line failure apart.
    loaded.error = std::string("invalid_argument: ") + e.what();
  } catch (const std::out_of_range& e) {
    loaded.error = std::string("out_of_range: ") + e.what();
  } catch (const std::runtime_error& e) {
    loaded.error = std::string("runtime_error: ") + e.what();
  }
  loaded.out = testing::internal::GetCapturedStdout();
  loaded.settings = settings;
  return loaded;
}

TEST(GenerateDatabaseSettings, LinesOfKeyBlankValueInLfOrCrLf) {
  krx_testing::ScopedWorkingFolder folder;
  // Empty lines of either ending are skipped. A CR is dropped only before a LF, so the last line
  // keeps it in "Black\r". Only the first blank separates, giving " Matt" and an empty ingredient;
  // "2.5 litres" reads as 2.5.
  const Loaded loaded = load(folder,
                             "TOT_COLORS 3\r\n"
                             "PRODUCT Gloss paint\r\n"
                             "\r\n"
                             "INGREDIENT White base\n"
                             "\n"
                             "QUANTITY 0.5\r\n"
                             "PRODUCT  Matt\n"
                             "INGREDIENT \n"
                             "QUANTITY 2.5 litres\n"
                             "INGREDIENT Black\r");  // no line end after the last line
  EXPECT_EQ(loaded.error, "");
  EXPECT_EQ(loaded.out, "");
  EXPECT_EQ(loaded.settings.totColors, 3u);
  EXPECT_EQ(loaded.settings.products, (Strings{"Gloss paint", " Matt"}));
  EXPECT_EQ(loaded.settings.ingredients, (Strings{"White base", "", "Black\r"}));
  EXPECT_EQ(loaded.settings.quantities, (std::vector<double>{0.5, 2.5}));
}

TEST(GenerateDatabaseSettings, KeysAndValuesAsTheLinesGiveThem) {
  struct Case {
    const char* content;
    std::uint32_t totColors;
    Strings products;
    std::string out;
  } cases[] = {
      {"TOT_COLORS 12abc\n", 12, {}, ""},
      {"TOT_COLORS 5\nTOT_COLORS 2\n", 2, {}, ""},
      {"TOT_COLORS  +7\n", 7, {}, ""},
      {"TOT_COLORS 0\n", 0, {}, ""},
      // A line without a blank is key and value at once.
      {"PRODUCT\n", 0, {"PRODUCT"}, ""},
      {"PRODUCT  two blanks\n", 0, {" two blanks"}, ""},
      {"PRODUCT a b  c \n", 0, {"a b  c "}, ""},
      // Unknown keys are named and skipped: case matters, a tab is no separator, a line that
      // begins with a blank has an empty key.
      {"tot_colors 5\nPRODUCT p\n", 0, {"p"}, "Unknown code tot_colors\n"},
      {" PRODUCT p\n", 0, {}, "Unknown code \n"},
      {"PRODUCT\tp\n", 0, {}, "Unknown code PRODUCT\tp\n"},
      {"TOT_COLORS_2 4\nPRODUCTS p\n", 0, {}, "Unknown code TOT_COLORS_2\nUnknown code PRODUCTS\n"},
  };
  krx_testing::ScopedWorkingFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    const Loaded loaded = load(folder, c.content);
    EXPECT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.settings.totColors, c.totColors);
    EXPECT_EQ(loaded.settings.products, c.products);
    EXPECT_EQ(loaded.out, c.out);
  }
}

TEST(GenerateDatabaseSettings, NumbersThatAreNoneOrOutOfRangeRefuseTheFile) {
  struct Case {
    const char* content;
    const char* error;
  } cases[] = {
      {"TOT_COLORS\n", "invalid_argument: invalid stoi argument"},
      {"TOT_COLORS \n", "invalid_argument: invalid stoi argument"},
      {"TOT_COLORS many\n", "invalid_argument: invalid stoi argument"},
      {"TOT_COLORS 2147483648\n", "out_of_range: stoi argument out of range"},
      {"TOT_COLORS -1\n", "invalid_argument: TOT_COLORS must not be negative"},
      {"QUANTITY\n", "invalid_argument: invalid stod argument"},
      {"QUANTITY one\n", "invalid_argument: invalid stod argument"},
      {"QUANTITY 1e999\n", "out_of_range: stod argument out of range"},
      {"QUANTITY 1e-999\n", "out_of_range: stod argument out of range"},
  };
  krx_testing::ScopedWorkingFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(load(folder, c.content).error, c.error);
  }
}

TEST(GenerateDatabaseSettings, AFailureKeepsWhatWasReadBeforeIt) {
  krx_testing::ScopedWorkingFolder folder;
  GenerateDatabaseSettings before;
  before.products = {"old"};
  before.quantities = {9};
  before.totColors = 99;
  const Loaded loaded =
      load(folder, "PRODUCT new\nTOT_COLORS 4\nQUANTITY x\nPRODUCT never\n", before);
  EXPECT_EQ(loaded.error, "invalid_argument: invalid stod argument");
  EXPECT_EQ(loaded.settings.products, (Strings{"new"}));
  EXPECT_TRUE(loaded.settings.quantities.empty());
  EXPECT_EQ(loaded.settings.totColors, 4u);
}

TEST(GenerateDatabaseSettings, ALineHoldsAtMost255Characters) {
  krx_testing::ScopedWorkingFolder folder;
  // "PRODUCT " has 8 characters, so 247 more make 255.
  const std::string longest = "PRODUCT " + std::string(247, 'p');  // 255 characters
  ASSERT_EQ(longest.size(), 255u);

  // The longest line passes with LF, CR LF and no ending at all.
  Loaded loaded = load(folder, longest + "\n" + longest + "\r\n" + longest);
  EXPECT_EQ(loaded.error, "");
  EXPECT_EQ(loaded.settings.products, (Strings(3, std::string(247, 'p'))));

  const std::string tooLong = longest + "q";
  for (const std::string& content :
       {"PRODUCT a\n" + tooLong + "\n", "PRODUCT a\n" + tooLong + "\r\n", "PRODUCT a\n" + tooLong,
        "PRODUCT a\n" + longest + "\r", "PRODUCT a\n" + std::string(100000, 'x')}) {
    loaded = load(folder, content);
    EXPECT_EQ(
        loaded.error,
        "runtime_error: Line 2 of generateDatabaseSettings.ini is longer than 255 characters");
    EXPECT_EQ(loaded.settings.products, (Strings{"a"}));
  }
}

TEST(GenerateDatabaseSettings, AFileThatCannotBeOpenedOrReadIsNotLoaded) {
  krx_testing::ScopedWorkingFolder folder;
  GenerateDatabaseSettings settings;
  settings.products = {"kept"};
  try {
    // With no file the load throws before touching settings, so "kept" stays.
    loadGenerateDatabaseSettings(settings);
    ADD_FAILURE() << "no settings file, no settings";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Can't load generateDatabaseSettings.ini configuration file");
  }
  EXPECT_EQ(settings.products, (Strings{"kept"}));

  // A folder under the file's name is refused the same way.
  std::filesystem::create_directory(folder.file("generateDatabaseSettings.ini"));
  EXPECT_THROW(loadGenerateDatabaseSettings(settings), std::runtime_error);
  EXPECT_EQ(settings.products, (Strings{"kept"}));

  folder.write("other.ini", "PRODUCT p\n");
  // The second argument names another file to read instead.
  loadGenerateDatabaseSettings(settings, folder.file("other.ini"));
  EXPECT_EQ(settings.products, (Strings{"p"}));
}

TEST(GenerateDatabaseSettings, TheSampleFileOfTheRepositoryLoadsWhole) {
  GenerateDatabaseSettings settings;
  testing::internal::CaptureStdout();
  // No output means the sample file holds no unknown key.
  loadGenerateDatabaseSettings(settings, SAMPLE_SETTINGS);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no unknown key";
  EXPECT_EQ(settings.totColors, 24u);
  EXPECT_EQ(settings.products.size(), 3u);
  EXPECT_EQ(settings.ingredients.size(), 7u);
  EXPECT_EQ(settings.quantities, (std::vector<double>{0.75, 2.5, 5, 10}));
}

TEST(GenerateDatabaseSettings, PrintShowsCountsIndexesAndQuantitiesAsPercentG) {
  GenerateDatabaseSettings settings;
  // 4000000000 fits std::uint32_t but not int, and prints in full.
  settings.totColors = 4000000000u;
  settings.products = {"Gloss", " Matt"};
  settings.quantities = {0.5, 1234567, 2, 0.0001, 1e-5, 100000};
  std::ostringstream out;
  // 1234567 turns to 1.23457e+06; 1e-5 prints as 1e-05 since its exponent is below -4, while
  // 100000 keeps fixed notation.
  printGenerateDatabaseSettings(settings, out);
  // Hand-written: %g keeps six significant digits and drops trailing zeros.
  EXPECT_EQ(out.str(),
            "Tot colors: 4000000000\n"
            "Products (2)\n"
            "  [0]: Gloss\n"
            "  [1]:  Matt\n"
            "Ingredients (0)\n"
            "Quantities (6)\n"
            "  [0]: 0.5\n"
            "  [1]: 1.23457e+06\n"
            "  [2]: 2\n"
            "  [3]: 0.0001\n"
            "  [4]: 1e-05\n"
            "  [5]: 100000\n");
}

}  // namespace
