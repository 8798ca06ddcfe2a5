/*
 * Converts L, C, h (h in radians, as fed to cos and sin) to L*a*b* by the polar-to-Cartesian step,
 * and reaches every other space by going through that Lab and then XYZ.
 */
#include "huemetry/ColorLCh.h"

#include <cmath>

namespace huemetry {

ColorGeneric ColorLCh::toGeneric() const { return ColorGeneric(L, C, h); }

// a* = C·cos h, b* = C·sin h.
ColorLab ColorLCh::toLab() const {
  return ColorLab(L, C * std::cos(h), C * std::sin(h), illuminantObserver);
}

ColorXYZ ColorLCh::toXYZ() const { return toLab().toXYZ(); }

ColorLuv ColorLCh::toLuv() const { return toXYZ().toLuv(); }

ColorHunterLab ColorLCh::toHunterLab() const { return toXYZ().toHunterLab(); }

ColorYxy ColorLCh::toYxy() const { return toXYZ().toYxy(); }

ColorRGB ColorLCh::toRGB(RGBSpaces space) const { return toXYZ().toRGB(space); }

ColorYUV ColorLCh::toYUV(RGBSpaces space) const { return toXYZ().toYUV(space); }

}  // namespace huemetry
