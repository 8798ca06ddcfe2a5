/*
 * Each database made here is ended by its destroy(), not delete.
 */
#include "swatchbank/ColorDatabaseFactory.h"

#include "AColorDatabase.h"

namespace swatchbank {

extern "C" ColorDatabaseInterface* createColorDatabase() { return new AColorDatabase(); }

}  // namespace swatchbank
