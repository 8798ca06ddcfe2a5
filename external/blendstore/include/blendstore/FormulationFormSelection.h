#pragma once
// The formulation the application has selected, kept in every project snapshot. The project
// file writes and reads the members directly: the three texts, the color and the eight raw bytes.

#include <cstdint>
#include <string>

#include "blendstore/BlendstoreExport.h"
#include "huemetry/ColorLab.h"

namespace blendstore {

class BLENDSTORE_EXPORT FormulationFormSelection {
 public:
  // Member order is part of the interface; the library gives the texts no meaning.
  std::string firstText;
  std::string secondText;
  huemetry::ColorLab lab;
  std::string thirdText;
  std::uint64_t rawValue;  // eight bytes kept for the application, stored as they stand

  // Empty texts, L*a*b* (0, 0, 0) under D65/2 degree, rawValue 0.
  FormulationFormSelection();
  FormulationFormSelection(const FormulationFormSelection& other);
  FormulationFormSelection& operator=(const FormulationFormSelection& other);
  ~FormulationFormSelection();
};

static_assert(sizeof(FormulationFormSelection::rawValue) == 8, "rawValue is eight bytes");

}  // namespace blendstore
