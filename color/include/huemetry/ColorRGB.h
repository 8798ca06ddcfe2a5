#pragma once
// RGB on the 0 to 255 scale in one of the working spaces of RGBSpaces (sRGB by default).

#include <cstddef>

#include "huemetry/ColorIlluminantObserver.h"
#include "huemetry/CompandingType.h"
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
class ColorYUV;
class ColorCMYK;

class HUEMETRY_EXPORT ColorRGB {
 public:
  double R;
  double G;
  double B;
  RGBSpaces rgbSpace;  // not checked when stored

  constexpr ColorRGB() : R(0), G(0), B(0), rgbSpace(RGB_SPACE_SRGB) {}
  constexpr ColorRGB(double R, double G, double B, RGBSpaces rgbSpace)
      : R(R), G(G), B(B), rgbSpace(rgbSpace) {}

  ColorGeneric toGeneric() const;

  // Each component / 255 and × 255; the answer is tagged sRGB whatever the own space.
  ColorRGB toNormalizedRGB() const;
  ColorRGB toScaledRGB() const;
  ColorYUV toYUV() const;

  // The illuminant asked must be the working space's white, else the character string "Not the
  // default RGB space illuminant" is thrown ("Not a valid RGB space" for a space outside the
  // table). The answer is tagged with the space's white and the 2-degree observer, whatever
  // observer was asked. Components are linearized with the sRGB curve in every space.
  ColorXYZ toXYZ(ColorIlluminantObserver illuminantObserver) const;
  ColorLab toLab(ColorIlluminantObserver illuminantObserver) const;
  ColorLCh toLCh(ColorIlluminantObserver illuminantObserver) const;
  ColorLuv toLuv(ColorIlluminantObserver illuminantObserver) const;
  ColorHunterLab toHunterLab(ColorIlluminantObserver illuminantObserver) const;
  ColorYxy toYxy(ColorIlluminantObserver illuminantObserver) const;

  ColorCMYK toCMYK() const;

  // The curve applied to each component as it is (the curves are made for 0 to 1); the answer
  // is tagged sRGB. `gamma` is read by COMPANDING_GAMMA only. Another type throws the character
  // string "Not a valid companding type".
  ColorRGB companding(CompandingType type, double gamma) const;
  ColorRGB inverseCompanding(CompandingType type, double gamma) const;

  // Clips each component into 0..1 when `normalized`, else into 0..255.
  void colorSaturation(bool normalized);

  // Bounds and display names of the thresholds the application sets on this class's values.
  static ThresholdLimit getThresholdLimit(ThresholdCoordinate coordinate);
  static const char* getThresholdCoordinateName(ThresholdCoordinate coordinate);

 private:
  ColorRGB compandingGamma(double gamma) const;
  ColorRGB compandingsRGB() const;
  ColorRGB compandingL() const;
  ColorRGB inverseCompandingGamma(double gamma) const;
  ColorRGB inverseCompandingsRGB() const;
  ColorRGB inverseCompandingL() const;
};

static_assert(sizeof(ColorRGB) == 32, "crosses library boundaries by value");
static_assert(offsetof(ColorRGB, R) == 0 && offsetof(ColorRGB, G) == 8 &&
                  offsetof(ColorRGB, B) == 16 && offsetof(ColorRGB, rgbSpace) == 24,
              "ColorRGB field order is part of the interface");

}  // namespace huemetry

#include "huemetry/Colors.h"
