#include "huemetry/ColorXYZ.h"

namespace huemetry {

// Constant-initialised, so it holds its values before any code of the process can run.
HunterLabConversionParameters ColorXYZ::hunterLabConversionParameters_ = {{1.0, 1.0, 1.0},
                                                                         {0.0, 0.0, 0.0}};

ColorGeneric ColorXYZ::toGeneric() const { return ColorGeneric(X, Y, Z); }

}  // namespace huemetry
