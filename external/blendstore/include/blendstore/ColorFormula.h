#pragma once
// One way of mixing a formulated color: a product, the quantity made, and how much of each
// ingredient goes in. Callers fill the members directly.

#include <string>
#include <vector>

#include "blendstore/BlendstoreExport.h"

namespace blendstore {

struct BLENDSTORE_EXPORT FormulaIngredient {
  std::string name;
  double amount = 0.0;
};

class BLENDSTORE_EXPORT ColorFormula {
 public:
  // Member order is part of the interface.
  std::string product;
  double quantity;
  std::vector<FormulaIngredient> ingredients;  // in mixing order

  // Empty product, quantity 0, no ingredients.
  ColorFormula();
  ColorFormula(const ColorFormula& other);
  ColorFormula(ColorFormula&& other) noexcept;
  ColorFormula& operator=(const ColorFormula& other);
  ColorFormula& operator=(ColorFormula&& other) noexcept;
  ~ColorFormula();
};

}  // namespace blendstore
