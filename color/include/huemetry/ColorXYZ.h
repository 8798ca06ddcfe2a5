#pragma once
// CIE XYZ on the scale where the white's Y is 100: the hub through which every conversion of the
// library passes (only L*a*b* and LCh, RGB and YUV, RGB and CMYK meet directly).

#include <cstddef>

#include "huemetry/ColorIlluminantObserver.h"
#include "huemetry/HuemetryExport.h"
#include "huemetry/HunterLabConversionParameters.h"
#include "huemetry/RGBSpaces.h"
#include "huemetry/ThresholdCoordinate.h"
#include "huemetry/ThresholdLimit.h"

namespace huemetry {

class ColorGeneric;
class ColorLab;
class ColorLCh;
class ColorLuv;
class ColorHunterLab;
class ColorYxy;
class ColorRGB;
class ColorYUV;
class ColorYellowness;

class HUEMETRY_EXPORT ColorXYZ {
 public:
  double X;
  double Y;
  double Z;
  ColorIlluminantObserver illuminantObserver;

  constexpr ColorXYZ() : X(0), Y(0), Z(0), illuminantObserver() {}
  constexpr ColorXYZ(double X, double Y, double Z, ColorIlluminantObserver illuminantObserver)
      : X(X), Y(Y), Z(Z), illuminantObserver(illuminantObserver) {}

  ColorGeneric toGeneric() const;

  // (X, Y, Z) / 100 and × 100, under the own pair.
  ColorXYZ toNormalizedXYZ() const;
  ColorXYZ toScaledXYZ() const;
  // Divided by 100 and by the own pair's white, and the inverse (white × XYZ × 100). They throw
  // what getIlluminantXYZ throws for a pair out of range.
  ColorXYZ normalizeGivenIlluminant() const;
  ColorXYZ scaleGivenIlluminant() const;

  ColorYxy toYxy() const;
  // A pair out of range gives (-1, 0, 0) under D65/2.
  ColorLab toLab() const;
  ColorLCh toLCh() const;
  ColorLuv toLuv() const;
  // Reads hunterLabConversionParameters_; the pair is carried, not used.
  ColorHunterLab toHunterLab() const;
  // Clipped to 0..255. Throws the character string "Not the default RGB space illuminant" when
  // the own illuminant is not the working space's white, and "Not a valid RGB space" for a
  // space outside the table.
  ColorRGB toRGB(RGBSpaces space) const;
  ColorYUV toYUV(RGBSpaces space) const;
  // ASTM E313 yellowness index under C and D65; 0 under every other illuminant.
  ColorYellowness toYellowness() const;

  // Replaces hunterLabConversionParameters_ from a text file: a title line, then a label word
  // and the three scales, then a label word and the three offsets. Throws std::invalid_argument
  // when the file cannot be opened or does not hold six finite numbers with non-zero scales;
  // the parameters then stay as they were.
  static void loadHunterLabConversionParameters(const char* path);

  // One set for the whole process, scale 1 and offset 0 until loaded or written; unlocked.
  static HunterLabConversionParameters hunterLabConversionParameters_;

  // Bounds and display names of the thresholds the application sets on this class's values.
  static ThresholdLimit getThresholdLimit(ThresholdCoordinate coordinate);
  static const char* getThresholdCoordinateName(ThresholdCoordinate coordinate);

 private:
  // The coordinates the Hunter formulas see: scaled, offset and clipped at 0.
  ColorXYZ scaleForHunterLabConversion() const;
};

static_assert(sizeof(ColorXYZ) == 32, "crosses library boundaries by value");
static_assert(offsetof(ColorXYZ, X) == 0 && offsetof(ColorXYZ, Y) == 8 &&
                  offsetof(ColorXYZ, Z) == 16 && offsetof(ColorXYZ, illuminantObserver) == 24,
              "ColorXYZ field order is part of the interface");

}  // namespace huemetry

#include "huemetry/Colors.h"
