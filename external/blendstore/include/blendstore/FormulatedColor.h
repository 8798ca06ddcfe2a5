#pragma once
// A named color of a formulation database with its formulas, in the order they were added.
// The database hands out copies of its colors (FormulationDatabase::getFormulatedColor).

#include <string>
#include <vector>

#include "blendstore/BlendstoreExport.h"
#include "blendstore/ColorFormula.h"
#include "huemetry/ColorLab.h"

namespace blendstore {

class FormulationDatabase;

class BLENDSTORE_EXPORT FormulatedColor {
 public:
  FormulatedColor(const FormulatedColor& other);
  FormulatedColor(FormulatedColor&& other) noexcept;
  FormulatedColor& operator=(const FormulatedColor& other);
  FormulatedColor& operator=(FormulatedColor&& other) noexcept;
  ~FormulatedColor();

  std::string name() const;
  // L*a*b* under D65/2 degree.
  huemetry::ColorLab lab() const;
  // Every color holds at least one formula.
  unsigned formulaCount() const;
  // Throws std::out_of_range when index >= formulaCount().
  ColorFormula formula(unsigned index) const;

 private:
  friend class FormulationDatabase;
  FormulatedColor(std::string name, const huemetry::ColorLab& lab,
                  std::vector<ColorFormula> formulas);

  std::string name_;
  huemetry::ColorLab lab_;
  std::vector<ColorFormula> formulas_;
};

}  // namespace blendstore
