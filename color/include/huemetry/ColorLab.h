#pragma once
// CIE 1976 L*a*b* under an illuminant/observer pair.

#include <atomic>
#include <cstddef>

#include "huemetry/ColorIlluminantObserver.h"
#include "huemetry/ColorLabDifferenceMode.h"
#include "huemetry/HuemetryExport.h"
#include "huemetry/RGBSpaces.h"
#include "huemetry/ThresholdCoordinate.h"
#include "huemetry/ThresholdLimit.h"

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

  // Differences of this color, the sample, from a reference.
  // Total difference by the process-wide mode; throws std::invalid_argument "Not a valid CIE
  // L*a*b* difference mode" if the stored mode is none of the six.
  double distanceFromReference(const ColorLab& reference) const;
  double lightnessDifferenceFromReference(ColorLab reference) const;  // L - Lr
  double chromaDifferenceFromReference(ColorLab reference) const;     // Cs - Cr
  double componentaDifferenceFromReference(ColorLab reference) const;
  double componentbDifferenceFromReference(ColorLab reference) const;
  // Sample hue minus reference hue, each in [0, 2π): in radians between -2π and 2π.
  double hueDifferenceFromReference(ColorLab reference) const;

  // The formula of distanceFromReference for the whole process, DE_1976 at load. The setter
  // throws std::invalid_argument "Not a valid CIE L*a*b* difference mode" for a value outside
  // the enumeration and keeps the stored mode.
  static void setColorLabDifferenceMode(ColorLabDifferenceMode mode);
  static ColorLabDifferenceMode colorLabDifferenceMode();

  // Bounds and display names of the thresholds the application sets on this class's values;
  // the name of TOTAL_DIFFERENCE is that of the current difference mode.
  static ThresholdLimit getThresholdLimit(ThresholdCoordinate coordinate);
  static const char* getThresholdCoordinateName(ThresholdCoordinate coordinate);

 private:
  double distanceFromReference1976(const ColorLab& reference) const;
  double distanceFromReference1994(const ColorLab& reference, double kL, double K1,
                                   double K2) const;
  double distanceFromReference2000(const ColorLab& reference) const;
  double distanceFromReferenceCMC(const ColorLab& reference, double l, double c) const;

  static std::atomic<ColorLabDifferenceMode> colorLabDifferenceMode_;
};

static_assert(sizeof(ColorLab) == 32, "crosses library boundaries by value");
static_assert(offsetof(ColorLab, L) == 0 && offsetof(ColorLab, a) == 8 &&
                  offsetof(ColorLab, b) == 16 && offsetof(ColorLab, illuminantObserver) == 24,
              "ColorLab field order is part of the interface");

}  // namespace huemetry

#include "huemetry/Colors.h"
