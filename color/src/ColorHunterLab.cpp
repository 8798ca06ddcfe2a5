#include "huemetry/ColorHunterLab.h"

namespace huemetry {

ColorGeneric ColorHunterLab::toGeneric() { return ColorGeneric(L, a, b); }

}  // namespace huemetry
