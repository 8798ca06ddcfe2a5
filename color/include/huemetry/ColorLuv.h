#pragma once
// CIE 1976 L*u*v* under an illuminant/observer pair.

#include <cstddef>

#include "huemetry/ColorIlluminantObserver.h"
#include "huemetry/HuemetryExport.h"
#include "huemetry/RGBSpaces.h"
#include "huemetry/ThresholdCoordinate.h"
#include "huemetry/ThresholdLimit.h"

namespace huemetry {

class ColorGeneric;
class ColorXYZ;
class ColorLab;
class ColorLCh;
class ColorHunterLab;
class ColorYxy;
class ColorRGB;
class ColorYUV;

class HUEMETRY_EXPORT ColorLuv {
 public:
  double L;
  double u;
  double v;
  ColorIlluminantObserver illuminantObserver;

  constexpr ColorLuv() : L(0), u(0), v(0), illuminantObserver() {}
  constexpr ColorLuv(double L, double u, double v, ColorIlluminantObserver illuminantObserver)
      : L(L), u(u), v(v), illuminantObserver(illuminantObserver) {}

  ColorGeneric toGeneric() const;

  // Guarded: a pair out of range gives (-1, -1, -1) under D65/2.
  ColorXYZ toXYZ() const;
  ColorLab toLab() const;
  ColorLCh toLCh() const;
  ColorHunterLab toHunterLab() const;
  // Guarded: (-1, -1, -1) under the own pair.
  ColorYxy toYxy() const;
  // Guarded: (-1, -1, -1) in `space`.
  ColorRGB toRGB(RGBSpaces space) const;
  ColorYUV toYUV(RGBSpaces space) const;

  // Bounds and display names of the thresholds the application sets on this class's values.
  static ThresholdLimit getThresholdLimit(ThresholdCoordinate coordinate);
  static const char* getThresholdCoordinateName(ThresholdCoordinate coordinate);
};

static_assert(sizeof(ColorLuv) == 32, "crosses library boundaries by value");
static_assert(offsetof(ColorLuv, L) == 0 && offsetof(ColorLuv, u) == 8 &&
                  offsetof(ColorLuv, v) == 16 && offsetof(ColorLuv, illuminantObserver) == 24,
              "ColorLuv field order is part of the interface");

}  // namespace huemetry

#include "huemetry/Colors.h"
