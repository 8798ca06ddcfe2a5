#pragma once
// Luminance Y (0 to 100 scale) and chromaticity x, y under an illuminant/observer pair.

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
class ColorLuv;
class ColorHunterLab;
class ColorRGB;
class ColorYUV;

class HUEMETRY_EXPORT ColorYxy {
 public:
  double Y;
  double x;
  double y;
  ColorIlluminantObserver illuminantObserver;

  constexpr ColorYxy() : Y(0), x(0), y(0), illuminantObserver() {}
  constexpr ColorYxy(double Y, double x, double y, ColorIlluminantObserver illuminantObserver)
      : Y(Y), x(x), y(y), illuminantObserver(illuminantObserver) {}

  ColorGeneric toGeneric() const;

  // y = 0 gives (0, 0, 0) under the own pair.
  ColorXYZ toXYZ() const;
  ColorLab toLab() const;
  ColorLCh toLCh() const;
  ColorLuv toLuv() const;
  ColorHunterLab toHunterLab() const;
  ColorRGB toRGB(RGBSpaces space) const;
  ColorYUV toYUV(RGBSpaces space) const;

  // Bounds and display names of the thresholds the application sets on this class's values.
  static ThresholdLimit getThresholdLimit(ThresholdCoordinate coordinate);
  static const char* getThresholdCoordinateName(ThresholdCoordinate coordinate);
};

static_assert(sizeof(ColorYxy) == 32, "crosses library boundaries by value");
static_assert(offsetof(ColorYxy, Y) == 0 && offsetof(ColorYxy, x) == 8 &&
                  offsetof(ColorYxy, y) == 16 && offsetof(ColorYxy, illuminantObserver) == 24,
              "ColorYxy field order is part of the interface");

}  // namespace huemetry

#include "huemetry/Colors.h"
