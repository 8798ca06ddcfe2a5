#pragma once
// Makes color databases: the only way to get one.

#include "swatchbank/ColorDatabaseInterface.h"
#include "swatchbank/SwatchbankExport.h"

namespace swatchbank {

// A new database: unlocked, not flagged, no password, no items, one group (0, "default
// group"). The caller ends it with destroy(), never with delete.
extern "C" SWATCHBANK_EXPORT ColorDatabaseInterface* createColorDatabase();

}  // namespace swatchbank
