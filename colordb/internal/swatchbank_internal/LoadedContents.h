#pragma once
// What the project file library alone uses of the database library beyond its interface: a
// load that reads a database into an object of its own hands the contents to the caller's
// object by swapping them in, instead of loading them a second time. Exported, but declared
// here, in a header that is never installed: no outside caller can rely on it, and the
// database interface stays as it is.
//
// Both functions act only when both objects are this library's own (made by
// createColorDatabase); for any other object behind the interface they change nothing and
// answer false, and the caller loads that object itself.

#include "swatchbank/ColorDatabaseInterface.h"
#include "swatchbank/SwatchbankExport.h"

namespace swatchbank {

// Called before `loading`, a new database, reads a file whose contents are meant for `target`:
// true when the contents can later be swapped in (swapInLoadedContents). `target`'s spare item
// storage, if it has one, then goes to `loading`, so that the load fills memory the process
// already holds instead of fresh pages.
SWATCHBANK_EXPORT bool lendSpareStorage(ColorDatabaseInterface* target,
                                        ColorDatabaseInterface* loading) noexcept;

// Gives `target` the whole contents of `loaded` (items, groups, lock, flag and password: what a
// successful load of the same file gives it) in constant time, without a failure. The contents
// `target` held go the other way; their items, emptied with their storage kept, stay with
// `target` as its spare for the next load into it (at most one spare an object, freed with it).
// False, and nothing changed, unless both are this library's own objects.
SWATCHBANK_EXPORT bool swapInLoadedContents(ColorDatabaseInterface* target,
                                            ColorDatabaseInterface* loaded) noexcept;

}  // namespace swatchbank
