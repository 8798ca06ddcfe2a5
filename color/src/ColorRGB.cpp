#include "huemetry/ColorRGB.h"

namespace huemetry {

ColorGeneric ColorRGB::toGeneric() const { return ColorGeneric(R, G, B); }

}  // namespace huemetry
