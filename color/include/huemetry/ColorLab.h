#pragma once
// CIE 1976 L*a*b* under an illuminant/observer pair.

#include <cstddef>

#include "huemetry/ColorIlluminantObserver.h"
#include "huemetry/HuemetryExport.h"
#include "huemetry/RGBSpaces.h"

namespace huemetry {

class ColorGeneric;
class ColorXYZ;
class ColorLCh;
class ColorLuv;
class ColorHunterLab;
class ColorYxy;
class ColorRGB;
class ColorYUV;

class HUEMETRY_EXPORT ColorLab {
 public:
  double L;
  double a;
  double b;
  ColorIlluminantObserver illuminantObserver;

  constexpr ColorLab() : L(0), a(0), b(0), illuminantObserver() {}
  constexpr ColorLab(double L, double a, double b, ColorIlluminantObserver illuminantObserver)
      : L(L), a(a), b(b), illuminantObserver(illuminantObserver) {}

  ColorGeneric toGeneric() const;

  // Guarded: a pair out of range gives (-1, -1, -1) under D65/2.
  ColorXYZ toXYZ() const;
  // Hue in radians, in [0, 2π); the pair stays. Not guarded.
  ColorLCh toLCh() const;
  // Guarded: (-1, -1, -1) under D65/2.
  ColorLuv toLuv() const;
  ColorHunterLab toHunterLab() const;
  // Guarded: (-1, -1, -1) under the own pair.
  ColorYxy toYxy() const;
  // Guarded: (-1, -1, -1) in `space`; otherwise as ColorXYZ::toRGB, whose throws pass through.
  ColorRGB toRGB(RGBSpaces space) const;
  ColorYUV toYUV(RGBSpaces space) const;
};

static_assert(sizeof(ColorLab) == 32, "crosses library boundaries by value");
static_assert(offsetof(ColorLab, L) == 0 && offsetof(ColorLab, a) == 8 &&
                  offsetof(ColorLab, b) == 16 && offsetof(ColorLab, illuminantObserver) == 24,
              "ColorLab field order is part of the interface");

}  // namespace huemetry

#include "huemetry/Colors.h"
