#pragma once
// Names the color space of a value or of a file's coordinates; the text formats of the library
// accept only CIE_XYZ to YUV (1 to 8).

#include <cstdint>

namespace huemetry {

enum ColorSpace : std::int32_t {
  GENERIC = 0,     // ColorGeneric
  CIE_XYZ = 1,     // ColorXYZ
  CIE_LAB = 2,     // ColorLab
  HUNTER_LAB = 3,  // ColorHunterLab
  CIE_LUV = 4,     // ColorLuv
  CIE_LCH = 5,     // ColorLCh
  SRGB = 6,        // ColorRGB in the sRGB working space
  YXY = 7,         // ColorYxy
  YUV = 8,         // ColorYUV
  YELLOWNESS = 9,  // ColorYellowness
  RAW_ADC = 10,    // ColorADC
};
static_assert(sizeof(ColorSpace) == 4, "ColorSpace is stored as 32 bits");

}  // namespace huemetry
