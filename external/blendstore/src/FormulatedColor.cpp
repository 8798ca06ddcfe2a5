/*
 * Holds one color's name, L*a*b* value and formulas. A color is built from these parts only
 * through the private constructor, which FormulationDatabase can reach as a friend and which moves
 * in the name and the formula list. Every accessor returns a copy, so callers never change the
 * stored color.
 */
#include "blendstore/FormulatedColor.h"

#include <stdexcept>
#include <utility>

namespace blendstore {

FormulatedColor::FormulatedColor(std::string name, const huemetry::ColorLab& lab,
                                 std::vector<ColorFormula> formulas)
    : name_(std::move(name)), lab_(lab), formulas_(std::move(formulas)) {}

FormulatedColor::FormulatedColor(const FormulatedColor& other) = default;
FormulatedColor::FormulatedColor(FormulatedColor&& other) noexcept = default;
FormulatedColor& FormulatedColor::operator=(const FormulatedColor& other) = default;
FormulatedColor& FormulatedColor::operator=(FormulatedColor&& other) noexcept = default;
FormulatedColor::~FormulatedColor() = default;

std::string FormulatedColor::name() const { return name_; }

huemetry::ColorLab FormulatedColor::lab() const { return lab_; }

unsigned FormulatedColor::formulaCount() const { return static_cast<unsigned>(formulas_.size()); }

ColorFormula FormulatedColor::formula(unsigned index) const {
  // An index at or past the count throws std::out_of_range naming the color and its formula count.
  // With 3 formulas, index 3 throws.
  if (index >= formulas_.size()) {
    throw std::out_of_range("Formula " + std::to_string(index) + " of color \"" + name_ +
                            "\" does not exist: it has " + std::to_string(formulas_.size()));
  }
  return formulas_[index];
}

}  // namespace blendstore
