#pragma once
// The file version of the color database library.

#include "huemetry/Version.h"
#include "swatchbank/SwatchbankExport.h"

namespace swatchbank {

// Raises ColorDatabaseException code 1 "General failure" when the library's own file carries
// no readable version.
extern "C" SWATCHBANK_EXPORT huemetry::Version getSwatchbankVersion();

}  // namespace swatchbank
