#include "huemetry/ColorLCh.h"

namespace huemetry {

ColorGeneric ColorLCh::toGeneric() const { return ColorGeneric(L, C, h); }

}  // namespace huemetry
