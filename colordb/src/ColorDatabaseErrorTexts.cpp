#include "ColorDatabaseErrorTexts.h"

namespace swatchbank {

namespace {

// Indexed by code; codes 0 and 15 have no text of their own. "Functionnot" is the text callers
// match: keep it as it is.
const char* const kErrorTexts[] = {
    nullptr,
    "General failure",
    "Not a valid parameter",
    "NULL pointer operation",
    "Index out of range",
    "Can't open requested database file",
    "Problem closing a file handler",
    "Can't load database file",
    "Can't save database file",
    "Not a valid database file",
    "Functionnot implemented",
    "Operation on read only database",
    "Not a valid group ID",
    "Groups pool is full",
    "No groups created",
    nullptr,
    "Wrong database password",
};

const char* const kUnknownText = "Unknown exception";

}  // namespace

const char* colorDatabaseErrorText(unsigned code) {
  const unsigned count = sizeof(kErrorTexts) / sizeof(kErrorTexts[0]);
  if (code >= count || kErrorTexts[code] == nullptr) return kUnknownText;
  return kErrorTexts[code];
}

}  // namespace swatchbank
