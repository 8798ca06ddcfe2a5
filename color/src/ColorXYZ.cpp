#include "huemetry/ColorXYZ.h"

#include <algorithm>
#include <cmath>

#include "CIELabFormulas.h"
#include "RGBWorkingSpaces.h"
#include "SRGBCurve.h"

namespace huemetry {

// Constant-initialised, so it holds its values before any code of the process can run.
HunterLabConversionParameters ColorXYZ::hunterLabConversionParameters_ = {{1.0, 1.0, 1.0},
                                                                          {0.0, 0.0, 0.0}};

namespace {

double clip255(double c) { return std::min(std::max(c, 0.0), 255.0); }

}  // namespace

ColorGeneric ColorXYZ::toGeneric() const { return ColorGeneric(X, Y, Z); }

ColorXYZ ColorXYZ::toNormalizedXYZ() const {
  return ColorXYZ(X / 100, Y / 100, Z / 100, illuminantObserver);
}

ColorXYZ ColorXYZ::toScaledXYZ() const {
  return ColorXYZ(X * 100, Y * 100, Z * 100, illuminantObserver);
}

ColorXYZ ColorXYZ::normalizeGivenIlluminant() const {
  const ColorXYZ w = illuminantObserver.getIlluminantXYZ();
  return ColorXYZ(X / 100 / w.X, Y / 100 / w.Y, Z / 100 / w.Z, illuminantObserver);
}

ColorXYZ ColorXYZ::scaleGivenIlluminant() const {
  const ColorXYZ w = illuminantObserver.getIlluminantXYZ();
  return ColorXYZ(w.X * X * 100, w.Y * Y * 100, w.Z * Z * 100, illuminantObserver);
}

// x = X/(X + Y + Z), y = Y/(X + Y + Z); a zero sum gives x = y = 0.
ColorYxy ColorXYZ::toYxy() const {
  const double s = X + Y + Z;
  if (s == 0) return ColorYxy(Y, 0, 0, illuminantObserver);
  return ColorYxy(Y, X / s, Y / s, illuminantObserver);
}

// CIE 15:2004: L* = 116·f(Y/Yn) − 16, a* = 500·(f(X/Xn) − f(Y/Yn)), b* = 200·(f(Y/Yn) − f(Z/Zn)).
ColorLab ColorXYZ::toLab() const {
  if (!cielab::pairInRange(illuminantObserver))
    return ColorLab(-1, 0, 0, ColorIlluminantObserver());
  // X/100/Xw: the white is on the scale where its Y is 1.
  const double* inverseWhite = cielab::inverseScaledWhite(illuminantObserver);
  const double fx = cielab::f(X * inverseWhite[0]);
  const double fy = cielab::f(Y * inverseWhite[1]);
  const double fz = cielab::f(Z * inverseWhite[2]);
  return ColorLab(116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz), illuminantObserver);
}

ColorLCh ColorXYZ::toLCh() const { return toLab().toLCh(); }

// CIE 15:2004: u* = 13·L*·(u' − u'n), v* = 13·L*·(v' − v'n) with u' = 4X/(X + 15Y + 3Z) and
// v' = 9Y/(X + 15Y + 3Z). Y is not divided by Yn, which is 1 in every white point.
ColorLuv ColorXYZ::toLuv() const {
  if (!cielab::pairInRange(illuminantObserver))
    return ColorLuv(-1, 0, 0, ColorIlluminantObserver());
  const double x = X / 100, y = Y / 100, z = Z / 100;
  if (x == 0 && y == 0 && z == 0) return ColorLuv(0, 0, 0, illuminantObserver);
  const double* w = cielab::white(illuminantObserver);
  const double whiteDenominator = w[0] + 15 * w[1] + 3 * w[2];
  const double un = 4 * w[0] / whiteDenominator;
  const double vn = 9 * w[1] / whiteDenominator;
  const double denominator = x + 15 * y + 3 * z;
  const double u = 4 * x / denominator;
  const double v = 9 * y / denominator;
  const double L = 116 * cielab::f(y) - 16;
  return ColorLuv(L, 13 * L * (u - un), 13 * L * (v - vn), illuminantObserver);
}

ColorXYZ ColorXYZ::scaleForHunterLabConversion() const {
  const HunterLabConversionParameters& p = hunterLabConversionParameters_;
  return ColorXYZ(std::max(0.0, X * p.scale[0] + p.offset[0]),
                  std::max(0.0, Y * p.scale[1] + p.offset[1]),
                  std::max(0.0, Z * p.scale[2] + p.offset[2]), ColorIlluminantObserver());
}

// Hunter 1958 with the instrument's fixed constants (not the white's Ka, Kb):
// L = 10·√Y, a = (100·X/L − 0.9804·L)/0.5602, b = 0.7·L − 59.27·Z/L.
ColorHunterLab ColorXYZ::toHunterLab() const {
  const ColorXYZ s = scaleForHunterLabConversion();
  const double L = 10 * std::sqrt(s.Y);
  if (L == 0) return ColorHunterLab(0, 0, 0, illuminantObserver);
  const double a = (100 * s.X / L - 0.9804 * L) / 0.5602;
  const double b = 0.7 * L - 59.27 * s.Z / L;
  return ColorHunterLab(L, a, b, illuminantObserver);
}

// Linear RGB = M⁻¹·XYZ, then the sRGB curve (in every working space), then 0..255, clipped.
ColorRGB ColorXYZ::toRGB(RGBSpaces space) const {
  const int index = rgb_working_spaces::checkedIndex(space);
  if (illuminantObserver.illuminant != rgb_working_spaces::kWhiteIlluminant[index]) {
    throw "Not the default RGB space illuminant";
  }
  const double(&m)[3][3] = rgb_working_spaces::kXYZToRGB[index];
  const double x = X / 100, y = Y / 100, z = Z / 100;
  const double r = m[0][0] * x + m[0][1] * y + m[0][2] * z;
  const double g = m[1][0] * x + m[1][1] * y + m[1][2] * z;
  const double b = m[2][0] * x + m[2][1] * y + m[2][2] * z;
  return ColorRGB(clip255(srgb_curve::compand(r) * 255), clip255(srgb_curve::compand(g) * 255),
                  clip255(srgb_curve::compand(b) * 255), space);
}

ColorYUV ColorXYZ::toYUV(RGBSpaces space) const { return toRGB(space).toYUV(); }

// ASTM E313: YI = 100·(Cx·X − Cz·Z)/Y, defined under C and D65 only; 0 elsewhere.
ColorYellowness ColorXYZ::toYellowness() const {
  double cx = 0, cz = 0;
  const bool twoDegree = illuminantObserver.observer == OBSERVER_2_DEG;
  if (illuminantObserver.illuminant == ILLUMINANT_C) {
    cx = twoDegree ? 1.2769 : 1.2871;
    cz = twoDegree ? 1.0592 : 1.0781;
  } else if (illuminantObserver.illuminant == ILLUMINANT_D65) {
    cx = twoDegree ? 1.2985 : 1.3013;
    cz = twoDegree ? 1.1335 : 1.1498;
  }
  if (Y == 0) return ColorYellowness(0, illuminantObserver);
  return ColorYellowness(100 * (cx * X - cz * Z) / Y, illuminantObserver);
}

}  // namespace huemetry
