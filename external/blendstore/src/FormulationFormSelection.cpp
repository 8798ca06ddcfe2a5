/*
 * Gives FormulationFormSelection plain value behaviour: a default that value-initializes lab and
 * zeroes rawValue, with memberwise copying and destruction.
 */
#include "blendstore/FormulationFormSelection.h"

namespace blendstore {

FormulationFormSelection::FormulationFormSelection() : lab(), rawValue(0) {}

FormulationFormSelection::FormulationFormSelection(const FormulationFormSelection& other) = default;

FormulationFormSelection& FormulationFormSelection::operator=(
    const FormulationFormSelection& other) = default;

FormulationFormSelection::~FormulationFormSelection() = default;

}  // namespace blendstore
