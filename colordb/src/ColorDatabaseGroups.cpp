/*
 * Keeps group names in fixed 32-byte fields; add fills the next free field through rename, and the
 * fields past count() stay zeroed.
 */
#include "ColorDatabaseGroups.h"

#include <cstring>

#include "ColorDatabaseErrors.h"

namespace swatchbank {

ColorDatabaseGroups::ColorDatabaseGroups() { reset(); }

void ColorDatabaseGroups::reset() {
  std::memset(names_, 0, sizeof(names_));
  std::strcpy(names_[0], kDefaultGroupName);
  count_ = 1;
}

void ColorDatabaseGroups::add(const char* name) {
  if (full()) raise(ErrorCode::GROUPS_POOL_FULL);
  rename(count_, name);
  ++count_;
}

void ColorDatabaseGroups::rename(unsigned group, const char* name) {
  std::memset(names_[group], 0, kNameField);
  std::strncpy(names_[group], name, kNameField - 1);
}

void ColorDatabaseGroups::remove(unsigned group) {
  // Removing group 2 of 5 moves fields 3 and 4, that is 2 * 32 bytes, down one place.
  std::memmove(names_[group], names_[group + 1], (count_ - group - 1) * kNameField);
  --count_;
  std::memset(names_[count_], 0, kNameField);
}

}  // namespace swatchbank
