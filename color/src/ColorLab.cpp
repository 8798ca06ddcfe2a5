#include "huemetry/ColorLab.h"

namespace huemetry {

ColorGeneric ColorLab::toGeneric() const { return ColorGeneric(L, a, b); }

}  // namespace huemetry
