/*
 * Builds the values the formulation database tests feed in, and compares what comes back.
 * randomDatabase draws every name from randomName and every number from randomNumber, wraps them
 * with formula and lab, and adds them through addFormulatedColor. The tests save and load the
 * result and hand both databases to expectSameDatabase, which reads each color and formula back
 * through the public getters and compares numbers with sameBits. A given seed for std::mt19937_64
 * gives the same database on each run of one build.
 */
#pragma once
// Helpers of the formulation database tests: building formulas, comparing whole databases
// through the public interface, and random databases whose names test the file forms.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "blendstore/Blendstore.h"

namespace blendstore_test {

// Takes the ingredients by value and moves them in, so a braced list at the call site is built
// only once.
inline blendstore::ColorFormula formula(const std::string& product, double quantity,
                                        std::vector<blendstore::FormulaIngredient> ingredients) {
  blendstore::ColorFormula made;
  made.product = product;
  made.quantity = quantity;
  made.ingredients = std::move(ingredients);
  return made;
}

// Uses the default illuminant and observer, which the print tests show as D65/2; tests that need
// another illuminant build the ColorLab themselves.
inline huemetry::ColorLab lab(double L, double a, double b) {
  return huemetry::ColorLab(L, a, b, huemetry::ColorIlluminantObserver());
}

// Same bits, so that -0 and 0 or a last-digit change count as different.
inline bool sameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// Order counts as well as content: colors, formulas and ingredients are compared index by index.
inline void expectSameDatabase(const blendstore::FormulationDatabase& expected,
                               const blendstore::FormulationDatabase& actual) {
  EXPECT_EQ(expected.name(), actual.name());
  // ASSERT_EQ returns from this helper alone when the counts differ, before the loop asks for a
  // color the shorter database lacks, where getFormulatedColor would throw std::out_of_range.
  ASSERT_EQ(expected.colorCount(), actual.colorCount());
  for (unsigned c = 0; c < expected.colorCount(); ++c) {
    SCOPED_TRACE("color " + std::to_string(c));
    const blendstore::FormulatedColor want = expected.getFormulatedColor(c);
    const blendstore::FormulatedColor got = actual.getFormulatedColor(c);
    EXPECT_EQ(want.name(), got.name());
    EXPECT_TRUE(sameBits(want.lab().L, got.lab().L) && sameBits(want.lab().a, got.lab().a) &&
                sameBits(want.lab().b, got.lab().b));
    ASSERT_EQ(want.formulaCount(), got.formulaCount());
    for (unsigned f = 0; f < want.formulaCount(); ++f) {
      const blendstore::ColorFormula wf = want.formula(f);
      const blendstore::ColorFormula gf = got.formula(f);
      EXPECT_EQ(wf.product, gf.product);
      EXPECT_TRUE(sameBits(wf.quantity, gf.quantity)) << wf.quantity << " " << gf.quantity;
      ASSERT_EQ(wf.ingredients.size(), gf.ingredients.size());
      for (std::size_t i = 0; i < wf.ingredients.size(); ++i) {
        EXPECT_EQ(wf.ingredients[i].name, gf.ingredients[i].name);
        EXPECT_TRUE(sameBits(wf.ingredients[i].amount, gf.ingredients[i].amount));
      }
    }
  }
}

// Names made of pieces that the text form must quote or keep: commas, quotes, line breaks of
// every kind, blanks at the ends, UTF-8 letters, and the empty name.
inline std::string randomName(std::mt19937_64& random) {
  // Fourteen pieces, drawn up to five times, so a name can be empty (a count of 0), a lone CR, or
  // a run of quotes.
  static const std::vector<std::string> pieces = {
      "Rosso", ",",         "\"", "\r\n", "\n", "\r", " ", "\xC3\xA9", "\xE6\xB7\xB7\xE5\x90\x88",
      "\"\"",  "COLOR 007", "\t", "a,b",  "x"};
  std::string name;
  const int count = std::uniform_int_distribution<int>(0, 5)(random);
  for (int i = 0; i < count; ++i) {
    // Both ends of uniform_int_distribution are inclusive, hence size() - 1.
    name += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
  }
  return name;
}

// Any finite double, from tiny subnormals to huge values, negative zero included.
inline double randomNumber(std::mt19937_64& random) {
  // Five equally likely cases; the default covers both 3 and 4, so two draws in five come from the
  // uniform range.
  switch (std::uniform_int_distribution<int>(0, 4)(random)) {
    case 0:
      // Hundredths such as -37 / 100 = -0.37 have no exact double, so the text form must write
      // enough digits to give back the same bits.
      return std::uniform_int_distribution<int>(-100, 100)(random) / 100.0;
    case 1:
      return -0.0;
    case 2: {
      double value;
      std::uint64_t bits;
      do {
        // Any 64 random bits read as a double, so subnormals, huge exponents and both zeros occur;
        // the loop redraws the patterns with an all-ones exponent, which are the infinities and
        // NaNs.
        bits = random();
        std::memcpy(&value, &bits, sizeof value);
      } while (!std::isfinite(value));
      return value;
    }
    default:
      return std::uniform_real_distribution<double>(-150, 150)(random);
  }
}

inline blendstore::FormulationDatabase randomDatabase(std::mt19937_64& random, int colors) {
  blendstore::FormulationDatabase database;
  database.setName(randomName(random));
  for (int c = 0; c < colors; ++c) {
    // All formulas of this color share this name and value, so they gather into one color; the
    // index suffix keeps the names of different colors apart.
    const std::string name = randomName(random) + std::to_string(c);
    const huemetry::ColorLab value =
        lab(randomNumber(random), randomNumber(random), randomNumber(random));
    // A color is only added together with a formula, so each drawn color gets 1 to 12 of them.
    const int formulas = std::uniform_int_distribution<int>(1, 12)(random);
    for (int f = 0; f < formulas; ++f) {
      std::vector<blendstore::FormulaIngredient> ingredients;
      const int count = std::uniform_int_distribution<int>(0, 7)(random);
      for (int i = 0; i < count; ++i) {
        ingredients.push_back({randomName(random), randomNumber(random)});
      }
      database.addFormulatedColor(name, value,
                                  formula(randomName(random), randomNumber(random), ingredients));
    }
  }
  return database;
}

}  // namespace blendstore_test
