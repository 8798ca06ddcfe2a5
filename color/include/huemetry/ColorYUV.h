#pragma once
// YUV (0 to 255 scale) of an RGB value of a working space; reaches XYZ through that RGB.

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
class ColorYxy;
class ColorRGB;

class HUEMETRY_EXPORT ColorYUV {
 public:
  double Y;
  double U;
  double V;
  RGBSpaces rgbSpace;  // not checked when stored

  constexpr ColorYUV() : Y(0), U(0), V(0), rgbSpace(RGB_SPACE_SRGB) {}
  constexpr ColorYUV(double Y, double U, double V, RGBSpaces rgbSpace)
      : Y(Y), U(U), V(V), rgbSpace(rgbSpace) {}

  ColorGeneric toGeneric() const;

  // The RGB of the own working space, not clipped.
  ColorRGB toRGB() const;
  // Through toRGB().toXYZ(pair), with what that throws and the pair it gives.
  ColorXYZ toXYZ(ColorIlluminantObserver illuminantObserver) const;
  ColorLab toLab(ColorIlluminantObserver illuminantObserver) const;
  ColorLCh toLCh(ColorIlluminantObserver illuminantObserver) const;
  ColorLuv toLuv(ColorIlluminantObserver illuminantObserver) const;
  ColorHunterLab toHunterLab(ColorIlluminantObserver illuminantObserver) const;
  ColorYxy toYxy(ColorIlluminantObserver illuminantObserver) const;

  // Bounds and display names of the thresholds the application sets on this class's values.
  static ThresholdLimit getThresholdLimit(ThresholdCoordinate coordinate);
  static const char* getThresholdCoordinateName(ThresholdCoordinate coordinate);
};

static_assert(sizeof(ColorYUV) == 32, "crosses library boundaries by value");
static_assert(offsetof(ColorYUV, Y) == 0 && offsetof(ColorYUV, U) == 8 &&
                  offsetof(ColorYUV, V) == 16 && offsetof(ColorYUV, rgbSpace) == 24,
              "ColorYUV field order is part of the interface");

}  // namespace huemetry

#include "huemetry/Colors.h"
