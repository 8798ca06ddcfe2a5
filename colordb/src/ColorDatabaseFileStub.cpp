#include "ColorDatabaseErrors.h"
#include "ColorDatabaseFile.h"

// Stand-ins until the database file format is built: both operations report that they are
// not available and change nothing. This file goes away when the real ones arrive.

namespace swatchbank {

void saveColorDatabaseFile(const ColorDatabase&, const char*) {
  raise(ErrorCode::NotImplemented);
}

void loadColorDatabaseFile(ColorDatabase&, const char*) { raise(ErrorCode::NotImplemented); }

}  // namespace swatchbank
