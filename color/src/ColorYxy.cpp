/*
 * Turns luminance Y and chromaticity x, y back into XYZ. Every other space is reached through that
 * XYZ color, which keeps this color's illuminant and observer.
 */
#include "huemetry/ColorYxy.h"

namespace huemetry {

ColorGeneric ColorYxy::toGeneric() const { return ColorGeneric(Y, x, y); }

// X = x·Y/y, Z = (1 − x − y)·Y/y; y = 0 gives black.
ColorXYZ ColorYxy::toXYZ() const {
  if (y == 0) return ColorXYZ(0, 0, 0, illuminantObserver);
  // Example: Y = 50, x = 0.25, y = 0.5 gives X = 0.25·50/0.5 = 25 and Z = 0.25·50/0.5 = 25.
  return ColorXYZ(x * Y / y, Y, (1 - x - y) * Y / y, illuminantObserver);
}

ColorLab ColorYxy::toLab() const { return toXYZ().toLab(); }

ColorLCh ColorYxy::toLCh() const { return toXYZ().toLCh(); }

ColorLuv ColorYxy::toLuv() const { return toXYZ().toLuv(); }

ColorHunterLab ColorYxy::toHunterLab() const { return toXYZ().toHunterLab(); }

ColorRGB ColorYxy::toRGB(RGBSpaces space) const { return toXYZ().toRGB(space); }

ColorYUV ColorYxy::toYUV(RGBSpaces space) const { return toXYZ().toYUV(space); }

}  // namespace huemetry
