#pragma once
// A linear correction of three color coordinates, a gain and an offset per coordinate, read from
// a color correction file. It corrects coordinates of any space; the file only records which.

#include <cstddef>

#include "huemetry/ColorGeneric.h"
#include "huemetry/ColorSpace.h"
#include "huemetry/HuemetryExport.h"

namespace huemetry {

class HUEMETRY_EXPORT ColorCorrection {
 public:
  double gain[3];         // factor of coordinates 1, 2, 3
  double offset[3];       // addend of coordinates 1, 2, 3
  ColorSpace colorSpace;  // the space the correction was made for; the correction never reads it

  // The identity correction under CIE_XYZ.
  ColorCorrection();
  ColorCorrection(const ColorCorrection&) = default;
  ColorCorrection(ColorCorrection&&) = default;
  ColorCorrection& operator=(const ColorCorrection&) = default;
  ColorCorrection& operator=(ColorCorrection&&) = default;

  // Resets to the identity, then reads the file: words separated by white space, in any order,
  // the last value of each keyword winning:
  //   COLOR_SPACE <1..8>   COORDINATE<k>_CORRECTION <gain> <offset>   #comment to end of line
  // Throws std::invalid_argument:
  //   "Can't open color correction file"        (also a folder or a file that can't be read;
  //                                              the object is then the identity)
  //   "Not a valid color space"                 (integer missing or outside 1 to 8)
  //   "Not a valid color correction file code"  (an unknown word, or no word at all)
  // and after either of the last two the object keeps what was read before the failing word.
  // A gain or offset that is missing or no number throws std::invalid_argument naming its
  // keyword and leaves the object as it was before the load: such a file is damaged.
  void loadFromFile(const char* path);

  // Coordinate k becomes in_k * gain[k-1] + offset[k-1].
  ColorGeneric correctCoordinates(const ColorGeneric& in);

  // The identity correction under CIE_XYZ.
  void clear();
};

static_assert(sizeof(ColorCorrection) == 56, "crosses library boundaries by value");
static_assert(offsetof(ColorCorrection, gain) == 0 && offsetof(ColorCorrection, offset) == 24 &&
                  offsetof(ColorCorrection, colorSpace) == 48,
              "ColorCorrection field order is part of the interface");

}  // namespace huemetry
