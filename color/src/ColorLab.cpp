#include "huemetry/ColorLab.h"

#include <cmath>

#include "CIELabFormulas.h"

namespace huemetry {

namespace {

const ColorIlluminantObserver kSentinelPair;  // D65/2

}  // namespace

ColorGeneric ColorLab::toGeneric() const { return ColorGeneric(L, a, b); }

// CIE 15:2004 inverse: fy = (L* + 16)/116, fx = fy + a*/500, fz = fy − b*/200, X = Xn·f⁻¹(fx)…
ColorXYZ ColorLab::toXYZ() const {
  if (!cielab::pairInRange(illuminantObserver)) return ColorXYZ(-1, -1, -1, kSentinelPair);
  // Xw·f⁻¹(fx)·100 with the white on the scale where its Y is 1; (L + 16)/116, a/500 and b/200
  // as products with the reciprocals, since this runs per sample and the divider is its
  // bottleneck. 16·(1/116) is exactly n, so L = 0 still gives Y = 0 exactly.
  const double* w = cielab::scaledWhite(illuminantObserver);
  const double fy = (L + 16) * (1.0 / 116);
  const double fx = a * (1.0 / 500) + fy;
  const double fz = fy - b * (1.0 / 200);
  return ColorXYZ(w[0] * cielab::fInverse(fx), w[1] * cielab::fInverse(fy),
                  w[2] * cielab::fInverse(fz), illuminantObserver);
}

// C = √(a² + b²), h = atan2(b, a) in radians, in [0, 2π).
ColorLCh ColorLab::toLCh() const {
  return ColorLCh(L, std::sqrt(a * a + b * b), cielab::hueAngle(a, b), illuminantObserver);
}

ColorLuv ColorLab::toLuv() const {
  if (!cielab::pairInRange(illuminantObserver)) return ColorLuv(-1, -1, -1, kSentinelPair);
  return toXYZ().toLuv();
}

ColorHunterLab ColorLab::toHunterLab() const { return toXYZ().toHunterLab(); }

ColorYxy ColorLab::toYxy() const {
  if (!cielab::pairInRange(illuminantObserver)) return ColorYxy(-1, -1, -1, illuminantObserver);
  return toXYZ().toYxy();
}

ColorRGB ColorLab::toRGB(RGBSpaces space) const {
  if (!cielab::pairInRange(illuminantObserver)) return ColorRGB(-1, -1, -1, space);
  return toXYZ().toRGB(space);
}

ColorYUV ColorLab::toYUV(RGBSpaces space) const {
  if (!cielab::pairInRange(illuminantObserver)) return ColorYUV(-1, -1, -1, space);
  return toXYZ().toYUV(space);
}

}  // namespace huemetry
