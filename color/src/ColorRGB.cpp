#include "huemetry/ColorRGB.h"

#include <algorithm>
#include <cmath>

#include "RGBWorkingSpaces.h"
#include "SRGBCurve.h"

namespace huemetry {

namespace {

// The CIE lightness function scaled to 0..1 (L*/100): 1.16·c^(1/3) − 0.16 above 216/24389,
// else c·903.3/100. 903.3 is the rounded κ of the instrument's colorimetry; keep it, and keep
// the multiplication before the division.
double lightnessCompand(double c) {
  return c > 216.0 / 24389.0 ? 1.16 * std::cbrt(c) - 0.16 : c * 903.3 / 100;
}

// The inverse, switching at 0.08, where both forward branches meet.
double lightnessLinearize(double c) {
  if (c > 0.08) {
    const double t = (c + 0.16) / 1.16;
    return t * t * t;
  }
  return c * 100 / 903.3;
}

double clip(double c, double limit) { return std::min(std::max(c, 0.0), limit); }

}  // namespace

ColorGeneric ColorRGB::toGeneric() const { return ColorGeneric(R, G, B); }

ColorRGB ColorRGB::toNormalizedRGB() const {
  return ColorRGB(R / 255, G / 255, B / 255, RGB_SPACE_SRGB);
}

ColorRGB ColorRGB::toScaledRGB() const {
  return ColorRGB(R * 255, G * 255, B * 255, RGB_SPACE_SRGB);
}

// ITU-R BT.601 luma and the analogue U, V scale factors: Y = 0.299·R + 0.587·G + 0.114·B,
// U = 0.492·(B − Y), V = 0.877·(R − Y).
ColorYUV ColorRGB::toYUV() const {
  const double Y = 0.299 * R + 0.587 * G + 0.114 * B;
  return ColorYUV(Y, 0.492 * (B - Y), 0.877 * (R - Y), rgbSpace);
}

// XYZ = 100·M·(linearized R/255, G/255, B/255), linearized with the sRGB curve in every space.
ColorXYZ ColorRGB::toXYZ(ColorIlluminantObserver illuminantObserver) const {
  const int index = rgb_working_spaces::checkedIndex(rgbSpace);
  const std::int32_t white = rgb_working_spaces::kWhiteIlluminant[index];
  if (illuminantObserver.illuminant != white) throw "Not the default RGB space illuminant";
  const double(&m)[3][3] = rgb_working_spaces::kRGBToXYZ[index];
  const double r = srgb_curve::linearize(R / 255);
  const double g = srgb_curve::linearize(G / 255);
  const double b = srgb_curve::linearize(B / 255);
  // The pair constructor turns the white E (-1), which no illuminant names, into D65.
  return ColorXYZ(100 * (m[0][0] * r + m[0][1] * g + m[0][2] * b),
                  100 * (m[1][0] * r + m[1][1] * g + m[1][2] * b),
                  100 * (m[2][0] * r + m[2][1] * g + m[2][2] * b),
                  ColorIlluminantObserver(static_cast<IlluminantType>(white), OBSERVER_2_DEG));
}

ColorLab ColorRGB::toLab(ColorIlluminantObserver illuminantObserver) const {
  return toXYZ(illuminantObserver).toLab();
}

ColorLCh ColorRGB::toLCh(ColorIlluminantObserver illuminantObserver) const {
  return toXYZ(illuminantObserver).toLab().toLCh();
}

ColorLuv ColorRGB::toLuv(ColorIlluminantObserver illuminantObserver) const {
  return toXYZ(illuminantObserver).toLuv();
}

ColorHunterLab ColorRGB::toHunterLab(ColorIlluminantObserver illuminantObserver) const {
  return toXYZ(illuminantObserver).toHunterLab();
}

ColorYxy ColorRGB::toYxy(ColorIlluminantObserver illuminantObserver) const {
  return toXYZ(illuminantObserver).toYxy();
}

// K = 1 − max(r, g, b); C = (1 − r − K)/(1 − K) and likewise M, Y; black gives C = M = Y = 0.
ColorCMYK ColorRGB::toCMYK() const {
  const double r = R / 255, g = G / 255, b = B / 255;
  const double K = 1 - std::max(std::max(r, g), b);
  if (K == 1) return ColorCMYK(0, 0, 0, 100);
  const double C = (1 - r - K) / (1 - K);
  const double M = (1 - g - K) / (1 - K);
  const double Y = (1 - b - K) / (1 - K);
  return ColorCMYK(C * 100, M * 100, Y * 100, K * 100);
}

ColorRGB ColorRGB::companding(CompandingType type, double gamma) const {
  switch (type) {
    case COMPANDING_GAMMA:
      return compandingGamma(gamma);
    case COMPANDING_SRGB:
      return compandingsRGB();
    case COMPANDING_L:
      return compandingL();
  }
  throw "Not a valid companding type";
}

ColorRGB ColorRGB::inverseCompanding(CompandingType type, double gamma) const {
  switch (type) {
    case COMPANDING_GAMMA:
      return inverseCompandingGamma(gamma);
    case COMPANDING_SRGB:
      return inverseCompandingsRGB();
    case COMPANDING_L:
      return inverseCompandingL();
  }
  throw "Not a valid companding type";
}

void ColorRGB::colorSaturation(bool normalized) {
  const double limit = normalized ? 1.0 : 255.0;
  R = clip(R, limit);
  G = clip(G, limit);
  B = clip(B, limit);
}

ColorRGB ColorRGB::compandingGamma(double gamma) const {
  const double exponent = 1 / gamma;
  return ColorRGB(std::pow(R, exponent), std::pow(G, exponent), std::pow(B, exponent),
                  RGB_SPACE_SRGB);
}

ColorRGB ColorRGB::compandingsRGB() const {
  return ColorRGB(srgb_curve::compand(R), srgb_curve::compand(G), srgb_curve::compand(B),
                  RGB_SPACE_SRGB);
}

ColorRGB ColorRGB::compandingL() const {
  return ColorRGB(lightnessCompand(R), lightnessCompand(G), lightnessCompand(B), RGB_SPACE_SRGB);
}

ColorRGB ColorRGB::inverseCompandingGamma(double gamma) const {
  return ColorRGB(std::pow(R, gamma), std::pow(G, gamma), std::pow(B, gamma), RGB_SPACE_SRGB);
}

ColorRGB ColorRGB::inverseCompandingsRGB() const {
  return ColorRGB(srgb_curve::linearize(R), srgb_curve::linearize(G), srgb_curve::linearize(B),
                  RGB_SPACE_SRGB);
}

ColorRGB ColorRGB::inverseCompandingL() const {
  return ColorRGB(lightnessLinearize(R), lightnessLinearize(G), lightnessLinearize(B),
                  RGB_SPACE_SRGB);
}

}  // namespace huemetry
