#pragma once
// The transfer curves ColorRGB::companding and ColorRGB::inverseCompanding apply to
// normalized (0 to 1) components.

#include <cstdint>

namespace huemetry {

enum CompandingType : std::int32_t {
  COMPANDING_GAMMA = 0,  // power curve with the caller's gamma
  COMPANDING_SRGB = 1,   // the sRGB transfer curve (IEC 61966-2-1)
  COMPANDING_L = 2,      // the CIE L* curve scaled to 0..1
};
static_assert(sizeof(CompandingType) == 4, "CompandingType is stored as 32 bits");

}  // namespace huemetry
