#include "huemetry/ColorYUV.h"

namespace huemetry {

ColorGeneric ColorYUV::toGeneric() const { return ColorGeneric(Y, U, V); }

}  // namespace huemetry
