#pragma once
// The sRGB transfer curve (IEC 61966-2-1), which the library applies in every working space.

#include <cmath>

namespace huemetry {
namespace srgb_curve {

// Linear to companded: 1.055·c^(1/2.4) − 0.055 above 0.0031308, else 12.92·c.
inline double compand(double c) {
  return c > 0.0031308 ? 1.055 * std::pow(c, 0.4166666666666667) - 0.055 : 12.92 * c;
}

// Companded to linear: ((c + 0.055)/1.055)^2.4 above 0.04045, else c/12.92.
inline double linearize(double c) {
  return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
}

}  // namespace srgb_curve
}  // namespace huemetry
