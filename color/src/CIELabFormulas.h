#pragma once
// The pieces of the CIE 1976 lightness function shared by the L*a*b*, L*u*v* and LCh
// conversions (CIE 15:2004, with the exact constants of CIE 15:2004 Note 5 / Lindbloom).

#include <cmath>
#include <cstdint>
#include <cstring>

#include "IlluminantWhitePoints.h"
#include "huemetry/ColorIlluminantObserver.h"

namespace huemetry {
namespace cielab {

constexpr double kEpsilon = 216.0 / 24389.0;  // threshold on a ratio to the white
constexpr double kDelta = 6.0 / 29.0;         // the same threshold on a cube root
constexpr double kKappa = 7.787037037037037;  // 841/108, slope of the linear segment
constexpr double kN = 16.0 / 116.0;
constexpr double kTwoPi = 6.283185307179586;

// Cube root of a t above ε, to within a few units in the last place. The C library's cbrt is
// the slowest step of XYZ to L*a*b*; this takes the inverse cube root r = t^(-1/3) from a
// first guess in the exponent bits through four Newton steps r·(4 − t·r³)/3, which need no
// division, then t·r² with one Newton correction of the root itself.
inline double cubeRoot(double t) {
  if (!(t < 1e250)) return std::cbrt(t);  // r³ would leave the normal range; infinity too
  std::uint64_t bits;
  std::memcpy(&bits, &t, sizeof bits);
  bits = 0x553ef0ff289dd796ull - bits / 3;
  double r;
  std::memcpy(&r, &bits, sizeof r);
  for (int step = 0; step < 4; ++step) r = r * (4.0 - t * r * r * r) * (1.0 / 3.0);
  const double c = t * r * r;
  return c - (c * c * c - t) / (3 * c * c);
}

// f(t) = t^(1/3) above ε, else k·t + n.
inline double f(double t) { return t > kEpsilon ? cubeRoot(t) : kKappa * t + kN; }

// The inverse of f: t³ above δ, else (t − n)/k, the division by k taken as a product with 1/k:
// these conversions run per sample and the divider is their bottleneck.
constexpr double kInverseKappa = 108.0 / 841.0;
inline double fInverse(double t) { return t > kDelta ? t * t * t : (t - kN) * kInverseKappa; }

// Hue angle atan2(b, a) brought into [0, 2π): 2π is added to a negative angle, and taken off
// again when a tiny negative angle rounds up to exactly 2π.
inline double hueAngle(double a, double b) {
  double h = std::atan2(b, a);
  if (h < 0) h += kTwoPi;
  if (h >= kTwoPi) h -= kTwoPi;
  return h;
}

// The guarded conversions answer a sentinel instead of looking up a pair outside the tables.
// The test of ColorIlluminantObserver::checkIlluminantInRange and checkObserverInRange, written
// out here so that every conversion does not pay two calls into the exported interface. Only a
// direct write of the fields puts a pair out of range; the hint says so, which lays the
// conversion itself out as the straight road and the sentinel aside.
inline bool pairInRange(const ColorIlluminantObserver& pair) {
  return __builtin_expect(static_cast<std::uint32_t>(pair.illuminant) <
                                  static_cast<std::uint32_t>(white_points::kIlluminantCount) &&
                              static_cast<std::uint32_t>(pair.observer) <
                                  static_cast<std::uint32_t>(white_points::kObserverCount),
                          true);
}

// White point (Y = 1) of a pair already known to be in range.
inline const double* white(const ColorIlluminantObserver& pair) {
  return white_points::kWhite[pair.observer][pair.illuminant];
}

// 100 times the white point, which takes XYZ on the scale where the white's Y is 100 to and from
// ratios to the white, with one product in place of two divisions per coordinate.
struct ScaledWhites {
  double scaled[white_points::kObserverCount][white_points::kIlluminantCount][3];
  double inverse[white_points::kObserverCount][white_points::kIlluminantCount][3];
};
constexpr ScaledWhites makeScaledWhites() {
  ScaledWhites w{};
  for (int o = 0; o < white_points::kObserverCount; ++o) {
    for (int i = 0; i < white_points::kIlluminantCount; ++i) {
      for (int c = 0; c < 3; ++c) {
        w.scaled[o][i][c] = 100 * white_points::kWhite[o][i][c];
        w.inverse[o][i][c] = 1 / w.scaled[o][i][c];
      }
    }
  }
  return w;
}
constexpr ScaledWhites kScaledWhites = makeScaledWhites();

inline const double* scaledWhite(const ColorIlluminantObserver& pair) {
  return kScaledWhites.scaled[pair.observer][pair.illuminant];
}
inline const double* inverseScaledWhite(const ColorIlluminantObserver& pair) {
  return kScaledWhites.inverse[pair.observer][pair.illuminant];
}

}  // namespace cielab
}  // namespace huemetry
