#pragma once
// Hunter L, a, b. The pair is carried along but no Hunter formula reads it; the process-wide
// ColorXYZ::hunterLabConversionParameters_ are undone on the way back to XYZ.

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
class ColorYxy;
class ColorRGB;
class ColorYUV;

// None of its operations is const; that is part of its exported signatures.
class HUEMETRY_EXPORT ColorHunterLab {
 public:
  double L;
  double a;
  double b;
  ColorIlluminantObserver illuminantObserver;

  constexpr ColorHunterLab() : L(0), a(0), b(0), illuminantObserver() {}
  constexpr ColorHunterLab(double L, double a, double b, ColorIlluminantObserver illuminantObserver)
      : L(L), a(a), b(b), illuminantObserver(illuminantObserver) {}

  ColorGeneric toGeneric();

  ColorXYZ toXYZ();
  ColorLab toLab();
  ColorLCh toLCh();
  ColorLuv toLuv();
  ColorYxy toYxy();
  ColorRGB toRGB(RGBSpaces space);
  ColorYUV toYUV(RGBSpaces space);
  // a / b, or 0 when b is 0.
  double chromaRatio();

  // Bounds and display names of the thresholds the application sets on this class's values.
  static ThresholdLimit getThresholdLimit(ThresholdCoordinate coordinate);
  static const char* getThresholdCoordinateName(ThresholdCoordinate coordinate);

 private:
  // Undoes the scale and offset of the Hunter parameters on the given XYZ.
  ColorXYZ scaleForXYZConversion(ColorXYZ xyz);
};

static_assert(sizeof(ColorHunterLab) == 32, "crosses library boundaries by value");
static_assert(offsetof(ColorHunterLab, L) == 0 && offsetof(ColorHunterLab, a) == 8 &&
                  offsetof(ColorHunterLab, b) == 16 &&
                  offsetof(ColorHunterLab, illuminantObserver) == 24,
              "ColorHunterLab field order is part of the interface");

}  // namespace huemetry

#include "huemetry/Colors.h"
