#include "ColorDatabaseErrors.h"
#include "ColorDatabaseFile.h"

namespace swatchbank {

// The text import needs the color conversions, which are not in the color library yet.
void ColorDatabaseFile::loadText(ColorDatabase&) const { raise(ErrorCode::NotImplemented); }

}  // namespace swatchbank
