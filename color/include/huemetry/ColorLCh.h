#pragma once
// Lightness, chroma and hue angle of L*a*b*; the hue is in radians, from 0 up to 2π.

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
class ColorLuv;
class ColorHunterLab;
class ColorYxy;
class ColorRGB;
class ColorYUV;

class HUEMETRY_EXPORT ColorLCh {
 public:
  double L;
  double C;
  double h;  // radians
  ColorIlluminantObserver illuminantObserver;

  constexpr ColorLCh() : L(0), C(0), h(0), illuminantObserver() {}
  constexpr ColorLCh(double L, double C, double h, ColorIlluminantObserver illuminantObserver)
      : L(L), C(C), h(h), illuminantObserver(illuminantObserver) {}

  ColorGeneric toGeneric() const;

  // Not guarded themselves: everything past toLab goes through ColorLab::toXYZ, whose sentinel
  // a pair out of range meets.
  ColorLab toLab() const;
  ColorXYZ toXYZ() const;
  ColorLuv toLuv() const;
  ColorHunterLab toHunterLab() const;
  ColorYxy toYxy() const;
  ColorRGB toRGB(RGBSpaces space) const;
  ColorYUV toYUV(RGBSpaces space) const;

  // Bounds and display names of the thresholds the application sets on this class's values.
  static ThresholdLimit getThresholdLimit(ThresholdCoordinate coordinate);
  static const char* getThresholdCoordinateName(ThresholdCoordinate coordinate);
};

static_assert(sizeof(ColorLCh) == 32, "crosses library boundaries by value");
static_assert(offsetof(ColorLCh, L) == 0 && offsetof(ColorLCh, C) == 8 &&
                  offsetof(ColorLCh, h) == 16 && offsetof(ColorLCh, illuminantObserver) == 24,
              "ColorLCh field order is part of the interface");

}  // namespace huemetry

#include "huemetry/Colors.h"
