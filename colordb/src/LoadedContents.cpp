#include "swatchbank_internal/LoadedContents.h"

#include "AColorDatabase.h"

namespace swatchbank {

namespace {

// The object as this library's own, or nullptr for any other object behind the interface.
AColorDatabase* ownObject(ColorDatabaseInterface* database) noexcept {
  return dynamic_cast<AColorDatabase*>(database);
}

}  // namespace

bool lendSpareStorage(ColorDatabaseInterface* target, ColorDatabaseInterface* loading) noexcept {
  AColorDatabase* const to = ownObject(target);
  AColorDatabase* const from = ownObject(loading);
  if (to == nullptr || from == nullptr) return false;
  // A load empties its database keeping the storage, and reserves room for the file's items:
  // the spare's pages serve the load as far as they reach.
  if (to != from && from->items().empty()) from->items().swap(to->spareItems());
  return true;
}

bool swapInLoadedContents(ColorDatabaseInterface* target, ColorDatabaseInterface* loaded) noexcept {
  AColorDatabase* const to = ownObject(target);
  AColorDatabase* const from = ownObject(loaded);
  if (to == nullptr || from == nullptr) return false;
  if (to == from) return true;
  to->swapContents(*from);
  // The displaced items become the spare; an older spare goes to `loaded`, which frees it.
  from->items().clear();
  from->items().swap(to->spareItems());
  return true;
}

}  // namespace swatchbank
