/*
 * Builds a random FormulationDatabase from mode 1's settings. For each requested color it draws an
 * L*a*b* value, a number of products and, for each product, a number of quantities, and each
 * product and quantity pair becomes one formula with drawn ingredient amounts. All randomness
 * comes through draw() from std::rand, so the result depends on how the caller seeded it.
 */
#include "blendstore_test/DatabaseGenerator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "huemetry/ColorLab.h"

namespace blendstore_test {

namespace {

// Caps the ingredients of a formula even when the settings list more of them.
constexpr std::size_t kMostIngredientsPerFormula = 5;

// The next draw of the C library's generator, never negative.
std::size_t draw() { return static_cast<std::size_t>(std::rand()); }

// Guards the modulo operations in generateDatabase, which would otherwise divide by zero on an
// empty list.
void requireSome(std::size_t count, const char* key) {
  if (count == 0) {
    throw std::invalid_argument(std::string("Can't generate colors: the settings hold no ") + key);
  }
}

std::string colorName(std::uint32_t index) {
  char name[32];
  // Padded to at least three digits: index 7 gives "COLOR 007", and 1234 gives "COLOR 1234".
  std::snprintf(name, sizeof name, "COLOR %03u", static_cast<unsigned>(index));
  return name;
}

// L in [0, 99.99], a and b in [-100, 99.99], in steps of 0.01; the draws in this order.
huemetry::ColorLab drawLab() {
  // A draw of 12345 gives 2345, so L = 23.45.
  const double L = static_cast<double>(draw() % 10000) / 100;
  // A draw of 5000 gives (5000 - 10000) / 100 = -50.00.
  const double a = (static_cast<double>(draw() % 20000) - 10000) / 100;
  const double b = (static_cast<double>(draw() % 20000) - 10000) / 100;
  return huemetry::ColorLab(
      L, a, b,
      huemetry::ColorIlluminantObserver(huemetry::ILLUMINANT_D65, huemetry::OBSERVER_2_DEG));
}

}  // namespace

std::string databaseNameOf(const std::string& outputFileName) {
  // Windows and Linux folder separators alike.
  const std::size_t separator = outputFileName.find_last_of("\\/");
  const std::string file =
      separator == std::string::npos ? outputFileName : outputFileName.substr(separator + 1);
  // "out/db.bin" gives "db"; a file part shorter than four characters is kept whole.
  return file.size() < 4 ? file : file.substr(0, file.size() - 4);
}

blendstore::FormulationDatabase generateDatabase(const GenerateDatabaseSettings& settings,
                                                 const std::string& outputFileName) {
  const std::size_t products = settings.products.size();
  const std::size_t quantities = settings.quantities.size();
  const std::size_t ingredients = settings.ingredients.size();
  // When no colors are asked for, empty lists are allowed and the result is an empty database that
  // still has its name.
  if (settings.totColors > 0) {
    requireSome(products, "PRODUCT");
    requireSome(quantities, "QUANTITY");
    requireSome(ingredients, "INGREDIENT");
  }

  blendstore::FormulationDatabase database;
  database.setName(databaseNameOf(outputFileName));
  for (std::uint32_t d = 0; d < settings.totColors; ++d) {
    const std::string name = colorName(d);
    const huemetry::ColorLab lab = drawLab();
    // From 1 to the number of products: with 3 products, a draw of 7 gives 7 % 3 + 1 = 2, so the
    // first two products are used.
    const std::size_t productCount = draw() % products + 1;
    for (std::size_t j = 0; j < productCount; ++j) {
      const std::size_t quantityCount = draw() % quantities + 1;
      for (std::size_t k = 0; k < quantityCount; ++k) {
        blendstore::ColorFormula formula;
        formula.product = settings.products[j];
        formula.quantity = settings.quantities[k];
        // Always the first ingredients of the settings, in their order.
        const std::size_t ingredientCount =
            std::min(draw() % ingredients + 1, kMostIngredientsPerFormula);
        // With 8 ingredients, a draw of 6 gives min(6 % 8 + 1, 5) = 5 ingredients.
        for (std::size_t i = 0; i < ingredientCount; ++i) {
          blendstore::FormulaIngredient ingredient;
          ingredient.name = settings.ingredients[i];
          // Whole amounts from 0 to 9.
          ingredient.amount = static_cast<double>(draw() % 10);
          formula.ingredients.push_back(ingredient);
        }
        // Called once per formula with the same name and L*a*b*, so one color gets several
        // formulas.
        database.addFormulatedColor(name, lab, formula);
      }
    }
  }
  return database;
}

}  // namespace blendstore_test
