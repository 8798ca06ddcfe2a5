#include "huemetry/ColorCMYK.h"

namespace huemetry {

// R = 255·(1 − C)·(1 − K) and likewise for G with M and B with Y, on fractions of 1.
ColorRGB ColorCMYK::tosRGB() const {
  const double white = 1 - K / 100;
  return ColorRGB(255 * (1 - C / 100) * white, 255 * (1 - M / 100) * white,
                  255 * (1 - Y / 100) * white, RGB_SPACE_SRGB);
}

}  // namespace huemetry
