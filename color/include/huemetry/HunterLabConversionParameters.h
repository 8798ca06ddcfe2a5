#pragma once
// Factors and addends applied to X, Y, Z on the way into the Hunter Lab formulas (and undone on
// the way back); one set serves the whole process (ColorXYZ::hunterLabConversionParameters_).

#include <cstddef>

namespace huemetry {

struct HunterLabConversionParameters {
  double scale[3];   // X, Y, Z factors
  double offset[3];  // X, Y, Z addends, applied after the factors
};
static_assert(sizeof(HunterLabConversionParameters) == 48, "plain record of six doubles");
static_assert(offsetof(HunterLabConversionParameters, scale) == 0 &&
                  offsetof(HunterLabConversionParameters, offset) == 24,
              "HunterLabConversionParameters field order is part of the interface");

}  // namespace huemetry
