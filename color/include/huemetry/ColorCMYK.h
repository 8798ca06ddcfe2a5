#pragma once
// Cyan, magenta, yellow and black in percent (0 to 100), as reports and formulations print them.

#include <cstddef>

#include "huemetry/HuemetryExport.h"

namespace huemetry {

class ColorRGB;

class HUEMETRY_EXPORT ColorCMYK {
 public:
  double C;
  double M;
  double Y;
  double K;

  constexpr ColorCMYK() : C(0), M(0), Y(0), K(0) {}
  constexpr ColorCMYK(double C, double M, double Y, double K) : C(C), M(M), Y(Y), K(K) {}

  // Tagged sRGB; not clipped.
  ColorRGB tosRGB() const;
};

static_assert(sizeof(ColorCMYK) == 32, "crosses library boundaries by value");
static_assert(offsetof(ColorCMYK, C) == 0 && offsetof(ColorCMYK, M) == 8 &&
                  offsetof(ColorCMYK, Y) == 16 && offsetof(ColorCMYK, K) == 24,
              "ColorCMYK field order is part of the interface");

}  // namespace huemetry

#include "huemetry/Colors.h"
