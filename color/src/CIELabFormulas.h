#pragma once
// The pieces of the CIE 1976 lightness function shared by the L*a*b*, L*u*v* and LCh
// conversions (CIE 15:2004, with the exact constants of CIE 15:2004 Note 5 / Lindbloom).

#include <cmath>

#include "huemetry/ColorIlluminantObserver.h"
#include "IlluminantWhitePoints.h"

namespace huemetry {
namespace cielab {

constexpr double kEpsilon = 216.0 / 24389.0;  // threshold on a ratio to the white
constexpr double kDelta = 6.0 / 29.0;         // the same threshold on a cube root
constexpr double kKappa = 7.787037037037037;  // 841/108, slope of the linear segment
constexpr double kN = 16.0 / 116.0;
constexpr double kTwoPi = 6.283185307179586;

// f(t) = t^(1/3) above ε, else k·t + n.
inline double f(double t) { return t > kEpsilon ? std::cbrt(t) : kKappa * t + kN; }

// The inverse of f: t³ above δ, else (t − n)/k.
inline double fInverse(double t) { return t > kDelta ? t * t * t : (t - kN) / kKappa; }

// atan2(b, a) brought into [0, 2π).
inline double hueAngle(double b, double a) {
  double h = std::atan2(b, a);
  if (h < 0) h += kTwoPi;
  if (h >= kTwoPi) h -= kTwoPi;
  return h;
}

// The guarded conversions answer a sentinel instead of looking up a pair outside the tables.
inline bool pairInRange(const ColorIlluminantObserver& pair) {
  return pair.checkIlluminantInRange() && pair.checkObserverInRange();
}

// White point (Y = 1) of a pair already known to be in range.
inline const double* white(const ColorIlluminantObserver& pair) {
  return white_points::kWhite[pair.observer][pair.illuminant];
}

}  // namespace cielab
}  // namespace huemetry
