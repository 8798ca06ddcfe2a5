#include "swatchbank/SwatchbankException.h"

namespace swatchbank {

// Defined here so that the type's identity lives in the library and catching works across it.
SwatchbankException::~SwatchbankException() = default;

}  // namespace swatchbank
