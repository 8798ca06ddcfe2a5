#pragma once
// What a formulation database holds: its name and its colors, with an index that finds a
// color by name and L*a*b* value. The file readers build one of these and the database swaps
// it in whole, so a failed load changes nothing.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "blendstore/ColorFormula.h"
#include "blendstore/FormulationDatabase.h"
#include "huemetry/ColorLab.h"

namespace blendstore {

struct ColorEntry {
  std::string name;
  huemetry::ColorLab lab;
  std::vector<ColorFormula> formulas;  // never empty
};

// Why a color or formula can't be kept, or nullptr when it can: its L*a*b* value must be
// finite and under D65/2 degree, its quantity and amounts finite (else they could not be
// written and read back).
const char* invalidColorReason(const huemetry::ColorLab& lab);
const char* invalidFormulaReason(const ColorFormula& formula);

namespace detail {

struct FormulationContent {
  std::string name;
  std::vector<ColorEntry> colors;

  // Adds the formula to the color of that name and L*a*b* value (compared with ==), making
  // the color at the end when there is none. The caller has checked both.
  void addFormula(std::string_view colorName, const huemetry::ColorLab& lab, ColorFormula formula);
  // Adds a whole color; false (and nothing added) when a color of that name and value is
  // already there.
  bool addColor(ColorEntry color);

 private:
  void append(std::size_t key, ColorEntry color);
  ColorEntry* find(std::string_view colorName, const huemetry::ColorLab& lab, std::size_t key);
  // Hash of name and value to the positions of the colors that have it.
  std::unordered_multimap<std::size_t, std::size_t> index_;
};

}  // namespace detail
}  // namespace blendstore
