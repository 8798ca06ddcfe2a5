/*
 * Inverts CIE L*u*v* to XYZ and reaches every other space through that XYZ. All paths but Hunter
 * Lab check the illuminant/observer pair first and, when it is out of range, return a -1 triple;
 * that triple carries the D65/2 pair, except that Yxy keeps the original pair and RGB and YUV
 * carry only the space.
 */
#include "huemetry/ColorLuv.h"

#include "CIELabFormulas.h"

namespace huemetry {

namespace {

const ColorIlluminantObserver kSentinelPair;  // D65/2

}  // namespace

ColorGeneric ColorLuv::toGeneric() const { return ColorGeneric(L, u, v); }

// Lindbloom's closed-form inverse of CIE 15:2004 L*u*v*:
// A = (52·L/(u + 13·L·u'n) − 1)/3, B = −5·Y, C = −1/3, D = Y·(39·L/(v + 13·L·v'n) − 5),
// X = (D − B)/(A − C), Z = X·A + B.
ColorXYZ ColorLuv::toXYZ() const {
  if (!cielab::pairInRange(illuminantObserver)) return ColorXYZ(-1, -1, -1, kSentinelPair);
  const double* w = cielab::white(illuminantObserver);
  const double whiteDenominator = w[0] + 15 * w[1] + 3 * w[2];
  // The white's u′ and v′ chromaticities: 4X and 9Y over X + 15Y + 3Z.
  const double un = 4 * w[0] / whiteDenominator;
  const double vn = 9 * w[1] / whiteDenominator;
  // Computed before the L = 0 check; that check returns black because, with u or v also 0, the
  // divisions below would give 0/0.
  const double Y = cielab::fInverse((L + 16) / 116);
  if (L == 0) return ColorXYZ(0, 0, 0, illuminantObserver);
  const double A = (52 * L / (u + 13 * L * un) - 1) / 3;
  const double B = -5 * Y;
  const double C = -1.0 / 3;
  const double D = Y * (39 * L / (v + 13 * L * vn) - 5);
  const double X = (D - B) / (A - C);
  const double Z = X * A + B;
  return ColorXYZ(X * 100, Y * 100, Z * 100, illuminantObserver);
}

ColorLab ColorLuv::toLab() const {
  if (!cielab::pairInRange(illuminantObserver)) return ColorLab(-1, -1, -1, kSentinelPair);
  return toXYZ().toLab();
}

ColorLCh ColorLuv::toLCh() const {
  if (!cielab::pairInRange(illuminantObserver)) return ColorLCh(-1, -1, -1, kSentinelPair);
  return toXYZ().toLCh();
}

ColorHunterLab ColorLuv::toHunterLab() const { return toXYZ().toHunterLab(); }

ColorYxy ColorLuv::toYxy() const {
  if (!cielab::pairInRange(illuminantObserver)) return ColorYxy(-1, -1, -1, illuminantObserver);
  return toXYZ().toYxy();
}

ColorRGB ColorLuv::toRGB(RGBSpaces space) const {
  if (!cielab::pairInRange(illuminantObserver)) return ColorRGB(-1, -1, -1, space);
  return toXYZ().toRGB(space);
}

ColorYUV ColorLuv::toYUV(RGBSpaces space) const {
  if (!cielab::pairInRange(illuminantObserver)) return ColorYUV(-1, -1, -1, space);
  return toXYZ().toYUV(space);
}

}  // namespace huemetry
