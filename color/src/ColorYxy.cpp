#include "huemetry/ColorYxy.h"

namespace huemetry {

ColorGeneric ColorYxy::toGeneric() const { return ColorGeneric(Y, x, y); }

}  // namespace huemetry
