#pragma once
// The texts of the error codes, exactly as callers and stored logs know them.

namespace swatchbank {

// The text of `code`; "Unknown exception" for a code without one. Never null.
const char* colorDatabaseErrorText(unsigned code);

}  // namespace swatchbank
