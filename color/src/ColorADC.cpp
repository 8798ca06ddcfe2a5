/*
 * Passes a raw ADC reading on as a generic three-component color.
 */
#include "huemetry/ColorADC.h"

namespace huemetry {

// Channels keep their order: adc1, adc2, adc3 become components 1, 2, 3.
ColorGeneric ColorADC::toGeneric() const { return ColorGeneric(adc1, adc2, adc3); }

}  // namespace huemetry
