#include "huemetry/ColorHunterLab.h"

namespace huemetry {

ColorGeneric ColorHunterLab::toGeneric() { return ColorGeneric(L, a, b); }

ColorXYZ ColorHunterLab::scaleForXYZConversion(ColorXYZ xyz) {
  const HunterLabConversionParameters& p = ColorXYZ::hunterLabConversionParameters_;
  return ColorXYZ((xyz.X - p.offset[0]) / p.scale[0], (xyz.Y - p.offset[1]) / p.scale[1],
                  (xyz.Z - p.offset[2]) / p.scale[2], ColorIlluminantObserver());
}

// The inverse of ColorXYZ::toHunterLab with the same constants: X = (0.5602·a + 0.9804·L)·L/100,
// Y = (L/10)², Z = (0.7·L − b)·L/59.27. The clip at 0 of the forward way is not undone.
ColorXYZ ColorHunterLab::toXYZ() {
  const ColorXYZ scaled((0.5602 * a + 0.9804 * L) * L / 100, (L / 10) * (L / 10),
                        (0.7 * L - b) * L / 59.27, illuminantObserver);
  const ColorXYZ xyz = scaleForXYZConversion(scaled);
  return ColorXYZ(xyz.X, xyz.Y, xyz.Z, illuminantObserver);
}

ColorLab ColorHunterLab::toLab() { return toXYZ().toLab(); }

ColorLCh ColorHunterLab::toLCh() { return toXYZ().toLab().toLCh(); }

ColorLuv ColorHunterLab::toLuv() { return toXYZ().toLab().toLuv(); }

ColorYxy ColorHunterLab::toYxy() { return toXYZ().toYxy(); }

ColorRGB ColorHunterLab::toRGB(RGBSpaces space) { return toXYZ().toRGB(space); }

ColorYUV ColorHunterLab::toYUV(RGBSpaces space) { return toXYZ().toYUV(space); }

double ColorHunterLab::chromaRatio() { return b == 0 ? 0 : a / b; }

}  // namespace huemetry
