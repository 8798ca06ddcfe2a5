#pragma once
// The RGB working spaces the library knows, in alphabetical order of their published names;
// each has its white and its pair of matrices to and from XYZ.

#include <cstdint>

namespace huemetry {

enum RGBSpaces : std::int32_t {
  RGB_SPACE_ADOBE_RGB_1998 = 0,
  RGB_SPACE_APPLE_RGB = 1,
  RGB_SPACE_BEST_RGB = 2,
  RGB_SPACE_BETA_RGB = 3,
  RGB_SPACE_BRUCE_RGB = 4,
  RGB_SPACE_CIE_RGB = 5,  // white E, which IlluminantType does not name
  RGB_SPACE_COLOR_MATCH_RGB = 6,
  RGB_SPACE_DON_RGB_4 = 7,
  RGB_SPACE_ECI_RGB = 8,
  RGB_SPACE_EKTA_SPACE_PS5 = 9,
  RGB_SPACE_NTSC_RGB = 10,
  RGB_SPACE_PAL_SECAM_RGB = 11,
  RGB_SPACE_PROPHOTO_RGB = 12,
  RGB_SPACE_SMPTE_C_RGB = 13,
  RGB_SPACE_SRGB = 14,
  RGB_SPACE_WIDE_GAMUT_RGB = 15,
};
static_assert(sizeof(RGBSpaces) == 4, "RGBSpaces is stored as 32 bits");

}  // namespace huemetry
