// The random formulation database of mode 1 with a fixed seed, against the test's own replay
// of the C library's generator in the order the tool draws.

#include "blendstore_test/DatabaseGenerator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "blendstore/FormulationDatabase.h"

namespace {

using blendstore_test::generateDatabase;
using blendstore_test::GenerateDatabaseSettings;

// Any seed serves: the generator is compared with a replay from the same seed, not with stored
// numbers.
constexpr unsigned kSeed = 20240917;

struct ExpectedFormula {
  std::string product;
  double quantity;
  std::vector<std::string> ingredients;
  std::vector<double> amounts;
};

struct ExpectedColor {
  std::string name;
  double L, a, b;
  std::vector<ExpectedFormula> formulas;
};

struct Replay {
  std::vector<ExpectedColor> colors;
  // Compared with the first draw after generating, it shows the generator made exactly as many
  // draws as the replay.
  int nextDraw;  // the draw after the last one the generator makes
};

// What the generator must make from `seed`, replayed draw by draw: per color L, a, b, the
// product count, then per product the quantity count and per formula the ingredient count
// (at most five) and one amount per ingredient.
Replay replay(const GenerateDatabaseSettings& s, unsigned seed) {
  // Seeding here and again before generateDatabase puts both on the same rand sequence.
  std::srand(seed);
  Replay result;
  for (unsigned d = 0; d < s.totColors; ++d) {
    ExpectedColor color;
    char name[32];
    std::snprintf(name, sizeof name, "COLOR %03u", d);
    color.name = name;
    // L runs from 0 to 99.99 in steps of 0.01; a and b run from -100 to 99.99.
    color.L = (std::rand() % 10000) / 100.0;
    color.a = (std::rand() % 20000 - 10000) / 100.0;
    color.b = (std::rand() % 20000 - 10000) / 100.0;
    // The count takes the first products of the list in order, one up to all; with 3 products a
    // draw of 5 gives 5 % 3 + 1 = 3.
    const int products = std::rand() % static_cast<int>(s.products.size()) + 1;
    for (int j = 0; j < products; ++j) {
      const int quantities = std::rand() % static_cast<int>(s.quantities.size()) + 1;
      for (int k = 0; k < quantities; ++k) {
        // One formula per product for each of the first `quantities` quantities, all of product
        // 0's before product 1's.
        ExpectedFormula formula{s.products[j], s.quantities[k], {}, {}};
        int ingredients = std::rand() % static_cast<int>(s.ingredients.size()) + 1;
        // The count is drawn over the whole list and then capped, so with seven ingredients draws
        // giving 6 or 7 both yield five.
        if (ingredients > 5) ingredients = 5;
        for (int i = 0; i < ingredients; ++i) {
          formula.ingredients.push_back(s.ingredients[i]);
          // Whole amounts from 0 to 9, kept as doubles.
          formula.amounts.push_back(std::rand() % 10);
        }
        color.formulas.push_back(formula);
      }
    }
    result.colors.push_back(color);
  }
  result.nextDraw = std::rand();
  return result;
}

// Generates with `seed` and compares every color and formula with the replay.
void expectGeneratedAsReplayed(const GenerateDatabaseSettings& settings, unsigned seed) {
  const Replay expected = replay(settings, seed);
  std::srand(seed);
  const blendstore::FormulationDatabase database = generateDatabase(settings, "gen.bin");
  // Checked apart from the contents, so a change in the number of draws is reported even where the
  // colors happen to match.
  EXPECT_EQ(std::rand(), expected.nextDraw) << "the generator draws exactly as replayed";

  // ASSERT so the loops below never index past the replay.
  ASSERT_EQ(database.colorCount(), expected.colors.size());
  for (unsigned c = 0; c < database.colorCount(); ++c) {
    const blendstore::FormulatedColor color = database.getFormulatedColor(c);
    const ExpectedColor& want = expected.colors[c];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(color.name(), want.name);
    EXPECT_EQ(color.lab().L, want.L);
    EXPECT_EQ(color.lab().a, want.a);
    EXPECT_EQ(color.lab().b, want.b);
    // Every color carries D65 and the 2 degree observer; no draw is made for them.
    EXPECT_EQ(color.lab().illuminantObserver.illuminant, huemetry::ILLUMINANT_D65);
    EXPECT_EQ(color.lab().illuminantObserver.observer, huemetry::OBSERVER_2_DEG);
    ASSERT_EQ(color.formulaCount(), want.formulas.size());
    for (unsigned f = 0; f < color.formulaCount(); ++f) {
      const blendstore::ColorFormula formula = color.formula(f);
      EXPECT_EQ(formula.product, want.formulas[f].product);
      EXPECT_EQ(formula.quantity, want.formulas[f].quantity);
      std::vector<std::string> names;
      std::vector<double> amounts;
      for (const blendstore::FormulaIngredient& ingredient : formula.ingredients) {
        names.push_back(ingredient.name);
        amounts.push_back(ingredient.amount);
      }
      EXPECT_EQ(names, want.formulas[f].ingredients);
      EXPECT_EQ(amounts, want.formulas[f].amounts);
    }
  }
}

GenerateDatabaseSettings settingsOf(unsigned colors, unsigned products, unsigned quantities,
                                    unsigned ingredients) {
  GenerateDatabaseSettings settings;
  settings.totColors = colors;
  for (unsigned i = 0; i < products; ++i)
    settings.products.push_back("Product " + std::to_string(i));
  for (unsigned i = 0; i < quantities; ++i) settings.quantities.push_back(0.5 * (i + 1));
  for (unsigned i = 0; i < ingredients; ++i) {
    settings.ingredients.push_back("Ingredient " + std::to_string(i));
  }
  return settings;
}

// With one product, quantity and ingredient each count is 1, so a color takes L, a, b, three
// counts and one amount: 7 draws, 35 for five colors.
TEST(DatabaseGenerator, OneOfEachDrawsSevenTimesPerColorForOneFormula) {
  const GenerateDatabaseSettings settings = settingsOf(5, 1, 1, 1);
  expectGeneratedAsReplayed(settings, kSeed);

  // Seven draws per color, counted against the generator itself.
  std::srand(kSeed);
  for (int i = 0; i < 7 * 5; ++i) std::rand();
  const int after = std::rand();
  std::srand(kSeed);
  const blendstore::FormulationDatabase database = generateDatabase(settings, "x.bin");
  EXPECT_EQ(std::rand(), after);
  for (unsigned c = 0; c < database.colorCount(); ++c) {
    EXPECT_EQ(database.getFormulatedColor(c).formulaCount(), 1u);
    EXPECT_EQ(database.getFormulatedColor(c).formula(0).ingredients.size(), 1u);
  }
}

TEST(DatabaseGenerator, SevenIngredientsGiveOneToFiveOfTheFirstOnes) {
  // Three hundred colors under this seed draw every ingredient count from 1 to 5; the names must
  // always be the first ones of the list, in order.
  const GenerateDatabaseSettings settings = settingsOf(300, 1, 1, 7);
  expectGeneratedAsReplayed(settings, kSeed);

  std::srand(kSeed);
  const blendstore::FormulationDatabase database = generateDatabase(settings, "x.bin");
  // Indexed by size from 0 to 5; index 0 stays unused.
  std::vector<bool> sizeSeen(6, false);
  for (unsigned c = 0; c < database.colorCount(); ++c) {
    const blendstore::ColorFormula formula = database.getFormulatedColor(c).formula(0);
    ASSERT_GE(formula.ingredients.size(), 1u);
    ASSERT_LE(formula.ingredients.size(), 5u);
    sizeSeen[formula.ingredients.size()] = true;
    for (std::size_t i = 0; i < formula.ingredients.size(); ++i) {
      EXPECT_EQ(formula.ingredients[i].name, settings.ingredients[i]);
    }
  }
  for (std::size_t size = 1; size <= 5; ++size) EXPECT_TRUE(sizeSeen[size]) << size;
}

TEST(DatabaseGenerator, SeveralProductsAndQuantitiesGiveAFormulaForEachPair) {
  expectGeneratedAsReplayed(settingsOf(60, 3, 4, 6), kSeed);
  // A second seed, 1, so agreement is not a property of kSeed alone.
  expectGeneratedAsReplayed(settingsOf(20, 2, 2, 2), 1);
}

// Names pad the index to three digits and write larger ones in full, as the replay's %03u does: 7
// gives COLOR 007, 1000 gives COLOR 1000.
TEST(DatabaseGenerator, ColorsAreNamedByIndexWithAtLeastThreeDigits) {
  std::srand(kSeed);
  const blendstore::FormulationDatabase database =
      generateDatabase(settingsOf(1001, 1, 1, 1), "x.bin");
  ASSERT_EQ(database.colorCount(), 1001u);
  EXPECT_EQ(database.getFormulatedColor(0).name(), "COLOR 000");
  EXPECT_EQ(database.getFormulatedColor(7).name(), "COLOR 007");
  EXPECT_EQ(database.getFormulatedColor(999).name(), "COLOR 999");
  EXPECT_EQ(database.getFormulatedColor(1000).name(), "COLOR 1000");
}

// The name keeps what follows the last slash or backslash and drops its last four characters when
// there are at least four: "abcd" gives "", "abc" stays whole, "folder\" gives "".
TEST(DatabaseGenerator, TheNameIsTheFileNameWithoutItsLastFourCharacters) {
  const struct {
    const char* file;
    const char* name;
  } cases[] = {
      {"C:\\data\\gen.bin", "gen"},
      {"out.csv", "out"},
      {"abcd", ""},
      {"abc", "abc"},
      {"", ""},
      {"/tmp/run/gen.bin", "gen"},
      {"a/b\\c/name.CSV", "name"},
      {"folder\\", ""},
      {"x.y.bin", "x.y"},
  };
  // Default settings hold no colors, so the empty lists are never used and only the name is made.
  GenerateDatabaseSettings noColors;
  for (const auto& c : cases) {
    EXPECT_EQ(generateDatabase(noColors, c.file).name(), c.name) << c.file;
  }
}

TEST(DatabaseGenerator, NoColorsNeedNoListsAndNoDraws) {
  std::srand(kSeed);
  const int first = std::rand();
  std::srand(kSeed);
  const blendstore::FormulationDatabase database =
      generateDatabase(GenerateDatabaseSettings{}, "empty.csv");
  // rand still gives the seed's first number, so zero colors cost no draw.
  EXPECT_EQ(std::rand(), first);
  EXPECT_EQ(database.colorCount(), 0u);
  EXPECT_EQ(database.name(), "empty");
}

TEST(DatabaseGenerator, ColorsWithoutAProductQuantityOrIngredientAreRefusedBeforeAnyDraw) {
  const struct {
    GenerateDatabaseSettings settings;
    const char* text;
  } cases[] = {
      {settingsOf(1, 0, 1, 1), "Can't generate colors: the settings hold no PRODUCT"},
      {settingsOf(1, 1, 0, 1), "Can't generate colors: the settings hold no QUANTITY"},
      {settingsOf(1, 1, 1, 0), "Can't generate colors: the settings hold no INGREDIENT"},
      {settingsOf(3, 0, 0, 0), "Can't generate colors: the settings hold no PRODUCT"},
  };
  for (const auto& c : cases) {
    std::srand(kSeed);
    const int first = std::rand();
    std::srand(kSeed);
    try {
      generateDatabase(c.settings, "x.bin");
      ADD_FAILURE() << c.text;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
    // The seed's first number is still next, so the refusal came before any draw.
    EXPECT_EQ(std::rand(), first);
  }
}

}  // namespace
