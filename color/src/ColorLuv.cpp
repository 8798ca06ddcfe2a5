#include "huemetry/ColorLuv.h"

namespace huemetry {

ColorGeneric ColorLuv::toGeneric() const { return ColorGeneric(L, u, v); }

}  // namespace huemetry
