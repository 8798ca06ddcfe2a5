/*
 * Holds three unlabeled components and reinterprets them as any concrete color type: each
 * conversion passes component1..3 unchanged to the target's constructor, with the chosen
 * illuminant/observer pair or RGB space, so no colorimetric math happens here. toADC is the only
 * conversion that changes values, rounding each component half up into saturated 32-bit counts.
 * The difference queries treat this object as the sample and the argument as the reference,
 * subtracting per component or taking Euclidean distances.
 */
#include "huemetry/ColorGeneric.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace huemetry {

namespace {

// floor(c + 0.5) as a count. Values beyond the 32-bit range saturate and NaN gives 0, so that
// a wild coordinate never turns into an undefined conversion.
std::int32_t roundHalfUp(double c) {
  const double rounded = std::floor(c + 0.5);
  // Checked first because a NaN fails both range comparisons below and would reach the cast, whose
  // result is undefined.
  if (std::isnan(rounded)) return 0;
  // Both limits are exact in a double, so for example -3e9 clamps to INT32_MIN instead of
  // overflowing the cast.
  if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(rounded);
}

double square(double d) { return d * d; }

}  // namespace

ColorXYZ ColorGeneric::toXYZ(ColorIlluminantObserver illuminantObserver) const {
  return ColorXYZ(component1, component2, component3, illuminantObserver);
}

ColorLab ColorGeneric::toLab(ColorIlluminantObserver illuminantObserver) const {
  return ColorLab(component1, component2, component3, illuminantObserver);
}

ColorLCh ColorGeneric::toLCh(ColorIlluminantObserver illuminantObserver) const {
  return ColorLCh(component1, component2, component3, illuminantObserver);
}

ColorLuv ColorGeneric::toLuv(ColorIlluminantObserver illuminantObserver) const {
  return ColorLuv(component1, component2, component3, illuminantObserver);
}

ColorHunterLab ColorGeneric::toHunterLab(ColorIlluminantObserver illuminantObserver) const {
  return ColorHunterLab(component1, component2, component3, illuminantObserver);
}

ColorYxy ColorGeneric::toYxy(ColorIlluminantObserver illuminantObserver) const {
  return ColorYxy(component1, component2, component3, illuminantObserver);
}

ColorRGB ColorGeneric::toRGB(RGBSpaces rgbSpace) const {
  return ColorRGB(component1, component2, component3, rgbSpace);
}

ColorYUV ColorGeneric::toYUV(RGBSpaces rgbSpace) const {
  return ColorYUV(component1, component2, component3, rgbSpace);
}

// Half up, not away from zero: 2.5 gives floor(3.0) = 3, but -2.5 gives floor(-2.0) = -2.
ColorADC ColorGeneric::toADC(double temperature) const {
  return ColorADC(roundHalfUp(component1), roundHalfUp(component2), roundHalfUp(component3),
                  temperature);
}

double ColorGeneric::distanceFromReference(ColorGeneric reference) const {
  return std::sqrt(square(component1 - reference.component1) +
                   square(component2 - reference.component2) +
                   square(component3 - reference.component3));
}

double ColorGeneric::component1DifferenceFromReference(ColorGeneric reference) const {
  return component1 - reference.component1;
}

double ColorGeneric::component2DifferenceFromReference(ColorGeneric reference) const {
  return component2 - reference.component2;
}

double ColorGeneric::component3DifferenceFromReference(ColorGeneric reference) const {
  return component3 - reference.component3;
}

// Ignores component1: (0, 3, 4) against (9, 0, 0) gives √(9 + 16) = 5.
double ColorGeneric::component23DifferenceFromReference(ColorGeneric reference) const {
  return std::sqrt(square(component2 - reference.component2) +
                   square(component3 - reference.component3));
}

}  // namespace huemetry
