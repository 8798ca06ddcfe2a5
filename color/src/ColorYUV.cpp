/*
 * Turns a YUV color back into RGB by undoing the luma and chroma weights, with no clipping to
 * 0..255. Every other space is reached through that RGB color, then XYZ under the illuminant and
 * observer the caller passes.
 */
#include "huemetry/ColorYUV.h"

namespace huemetry {

ColorGeneric ColorYUV::toGeneric() const { return ColorGeneric(Y, U, V); }

// The inverse of ColorRGB::toYUV: R = Y + V/0.877, B = Y + U/0.492,
// G = (Y − 0.299·R − 0.114·B)/0.587.
ColorRGB ColorYUV::toRGB() const {
  const double R = Y + V / 0.877;
  const double B = Y + U / 0.492;
  // Solves Y = 0.299·R + 0.587·G + 0.114·B for G, so R and B must be found first.
  const double G = (Y - 0.299 * R - 0.114 * B) / 0.587;
  return ColorRGB(R, G, B, rgbSpace);
}

ColorXYZ ColorYUV::toXYZ(ColorIlluminantObserver illuminantObserver) const {
  return toRGB().toXYZ(illuminantObserver);
}

ColorLab ColorYUV::toLab(ColorIlluminantObserver illuminantObserver) const {
  return toXYZ(illuminantObserver).toLab();
}

ColorLCh ColorYUV::toLCh(ColorIlluminantObserver illuminantObserver) const {
  return toXYZ(illuminantObserver).toLCh();
}

ColorLuv ColorYUV::toLuv(ColorIlluminantObserver illuminantObserver) const {
  return toXYZ(illuminantObserver).toLuv();
}

ColorHunterLab ColorYUV::toHunterLab(ColorIlluminantObserver illuminantObserver) const {
  return toXYZ(illuminantObserver).toHunterLab();
}

ColorYxy ColorYUV::toYxy(ColorIlluminantObserver illuminantObserver) const {
  return toXYZ(illuminantObserver).toYxy();
}

}  // namespace huemetry
