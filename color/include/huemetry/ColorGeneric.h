#pragma once
// Three coordinates whose color space is told elsewhere: the library's common currency between
// spaces, turned into a typed value by tagging it with a pair or a working space.

#include <cstddef>

#include "huemetry/ColorIlluminantObserver.h"
#include "huemetry/HuemetryExport.h"
#include "huemetry/RGBSpaces.h"

namespace huemetry {

class ColorADC;
class ColorXYZ;
class ColorLab;
class ColorLCh;
class ColorLuv;
class ColorHunterLab;
class ColorYxy;
class ColorRGB;
class ColorYUV;

class HUEMETRY_EXPORT ColorGeneric {
 public:
  double component1;
  double component2;
  double component3;

  constexpr ColorGeneric() : component1(0), component2(0), component3(0) {}
  constexpr ColorGeneric(double component1, double component2, double component3)
      : component1(component1), component2(component2), component3(component3) {}

  // Tagging: the three coordinates as they are, under the given pair or working space; nothing
  // is converted or checked.
  ColorXYZ toXYZ(ColorIlluminantObserver illuminantObserver) const;
  ColorLab toLab(ColorIlluminantObserver illuminantObserver) const;
  ColorLCh toLCh(ColorIlluminantObserver illuminantObserver) const;
  ColorLuv toLuv(ColorIlluminantObserver illuminantObserver) const;
  ColorHunterLab toHunterLab(ColorIlluminantObserver illuminantObserver) const;
  ColorYxy toYxy(ColorIlluminantObserver illuminantObserver) const;
  ColorRGB toRGB(RGBSpaces rgbSpace) const;
  ColorYUV toYUV(RGBSpaces rgbSpace) const;

  // Each coordinate rounded half up, floor(c + 0.5), as a count, with the given temperature.
  // A rounded value outside the signed 32-bit range saturates to INT32_MIN or INT32_MAX, and a
  // NaN gives 0.
  ColorADC toADC(double temperature) const;

  // Euclidean distance of the three coordinates.
  double distanceFromReference(ColorGeneric reference) const;
  double component1DifferenceFromReference(ColorGeneric reference) const;
  double component2DifferenceFromReference(ColorGeneric reference) const;
  double component3DifferenceFromReference(ColorGeneric reference) const;
  // Euclidean distance of components 2 and 3 only.
  double component23DifferenceFromReference(ColorGeneric reference) const;
};

static_assert(sizeof(ColorGeneric) == 24, "crosses library boundaries by value");
static_assert(offsetof(ColorGeneric, component1) == 0 && offsetof(ColorGeneric, component2) == 8 &&
                  offsetof(ColorGeneric, component3) == 16,
              "ColorGeneric field order is part of the interface");

}  // namespace huemetry

#include "huemetry/Colors.h"
