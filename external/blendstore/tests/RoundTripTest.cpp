// Random databases written and read back in both forms give back every name and every bit of
// every number: names with commas, quotes, line breaks and UTF-8, many formulas per color.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "FormulationTestSupport.h"
#include "krx_testing/TemporaryFolder.h"

using blendstore::FormulationDatabase;

// Seeds 1 to 20 give 3 to 60 colors. The traced seed and file name are enough to rebuild a failing
// database. Lower- and upper-case endings check that both spellings choose the same form.
TEST(RoundTrip, RandomDatabasesComeBackWholeInBothForms) {
  krx_testing::TemporaryFolder folder;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937_64 random(seed);
    const FormulationDatabase original = blendstore_test::randomDatabase(random, seed * 3);
    for (const char* name : {"db.csv", "db.bin", "DB.CSV", "DB.BIN"}) {
      SCOPED_TRACE(name);
      original.saveToFile(folder.file(name));
      FormulationDatabase loaded;
      loaded.loadFromFile(folder.file(name));
      blendstore_test::expectSameDatabase(original, loaded);
    }
  }
}

TEST(RoundTrip, ConvertingBetweenFormsChangesNoByte) {
  krx_testing::TemporaryFolder folder;
  std::mt19937_64 random(99);
  blendstore_test::randomDatabase(random, 40).saveToFile(folder.file("a.csv"));
  FormulationDatabase database;
  database.loadFromFile(folder.file("a.csv"));
  database.saveToFile(folder.file("b.bin"));
  FormulationDatabase again;
  again.loadFromFile(folder.file("b.bin"));
  again.saveToFile(folder.file("c.csv"));
  again.saveToFile(folder.file("d.bin"));
  EXPECT_EQ(folder.read("a.csv"), folder.read("c.csv"));
  EXPECT_EQ(folder.read("b.bin"), folder.read("d.bin"));
}

TEST(RoundTrip, EmptyDatabasesAndManyFormulasPerColor) {
  krx_testing::TemporaryFolder folder;
  FormulationDatabase empty;
  FormulationDatabase many;
  many.setName("many");
  // Five hundred formulas under one name and value stay one color; most amounts 0.1 × f have no
  // exact double.
  for (int f = 0; f < 500; ++f) {
    many.addFormulatedColor("one", blendstore_test::lab(1, 2, 3),
                            blendstore_test::formula("p" + std::to_string(f), f, {{"i", 0.1 * f}}));
  }
  for (const FormulationDatabase* database : {&empty, &many}) {
    for (const char* name : {"x.csv", "x.bin"}) {
      database->saveToFile(folder.file(name));
      std::mt19937_64 random(1);
      // The load target already holds two random colors, so an equal result shows that a load
      // replaces what was held rather than adding to it, and that loading the empty database
      // leaves no colors.
      FormulationDatabase loaded = blendstore_test::randomDatabase(random, 2);
      loaded.loadFromFile(folder.file(name));
      blendstore_test::expectSameDatabase(*database, loaded);
    }
  }
}

TEST(RoundTrip, FormulasAddedOutOfTurnKeepTheirColorsOrder) {
  krx_testing::TemporaryFolder folder;
  std::mt19937_64 random(7);
  FormulationDatabase interleaved;
  // Five colors whose formulas arrive shuffled among each other.
  std::vector<int> turns;
  // Six turns for each of five colors, 30 in all, shuffled with the fixed seed 7.
  for (int c = 0; c < 5; ++c) turns.insert(turns.end(), 6, c);
  std::shuffle(turns.begin(), turns.end(), random);
  int added = 0;
  for (int c : turns) {
    // Products are numbered p0, p1, … in order of arrival across all colors, so within one color
    // the numbers must rise.
    interleaved.addFormulatedColor(
        "color " + std::to_string(c), blendstore_test::lab(c, -c, 0.5 * c),
        blendstore_test::formula("p" + std::to_string(added++), c, {{"i", 1.0 * c}}));
  }
  for (const char* name : {"i.csv", "i.bin"}) {
    interleaved.saveToFile(folder.file(name));
    FormulationDatabase loaded;
    loaded.loadFromFile(folder.file(name));
    blendstore_test::expectSameDatabase(interleaved, loaded);
  }
  // And in memory: each color's products in the order they were added.
  for (unsigned c = 0; c < interleaved.colorCount(); ++c) {
    const blendstore::FormulatedColor color = interleaved.getFormulatedColor(c);
    ASSERT_EQ(6u, color.formulaCount());
    for (unsigned f = 1; f < 6; ++f) {
      // substr(1) drops the leading p, and stoi reads the arrival number.
      EXPECT_LT(std::stoi(color.formula(f - 1).product.substr(1)),
                std::stoi(color.formula(f).product.substr(1)));
    }
  }
}
