// Mode 2's colors for the report's ingredients: four draws of the C library's generator per
// ingredient, as CMYK percentages, turned into sRGB.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "blendstore/ColorFormula.h"
#include "blendstore_test/BlendstoreTest.h"

namespace {

using blendstore_test::drawIngredientColors;

blendstore::ColorFormula formulaWith(unsigned ingredients) {
  blendstore::ColorFormula formula;
  formula.product = "Gloss";
  for (unsigned i = 0; i < ingredients; ++i) formula.ingredients.push_back({"I", 1.0});
  return formula;
}

TEST(IngredientColors, ThreeIngredientsTakeTwelveDrawsAsCyanMagentaYellowBlack) {
  constexpr unsigned kSeed = 4242;
  std::srand(kSeed);
  int draws[13];
  for (int& d : draws) d = std::rand();

  const std::vector<huemetry::ColorRGB> colors = drawIngredientColors(formulaWith(3), kSeed);
  EXPECT_EQ(std::rand(), draws[12]) << "exactly twelve draws";
  ASSERT_EQ(colors.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const double c = draws[4 * i] % 100, m = draws[4 * i + 1] % 100, y = draws[4 * i + 2] % 100,
                 k = draws[4 * i + 3] % 100;
    // CMYK to RGB: 255 (1 - C) (1 - K) per channel, percentages as fractions.
    EXPECT_NEAR(colors[i].R, 255 * (1 - c / 100) * (1 - k / 100), 1e-9) << i;
    EXPECT_NEAR(colors[i].G, 255 * (1 - m / 100) * (1 - k / 100), 1e-9) << i;
    EXPECT_NEAR(colors[i].B, 255 * (1 - y / 100) * (1 - k / 100), 1e-9) << i;
    EXPECT_EQ(colors[i].rgbSpace, huemetry::RGB_SPACE_SRGB);
  }
}

TEST(IngredientColors, NoIngredientsNoColorsAndNoDraw) {
  std::srand(7);
  const int first = std::rand();
  const std::vector<huemetry::ColorRGB> colors = drawIngredientColors(formulaWith(0), 7);
  EXPECT_TRUE(colors.empty());
  EXPECT_EQ(std::rand(), first);
}

}  // namespace
