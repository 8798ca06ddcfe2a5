#include "swatchbank/DatabaseItemColorSpaces.h"

#include "ColorDatabaseErrors.h"

namespace swatchbank {

DatabaseItemColorSpaces::DatabaseItemColorSpaces() = default;

// Copies the slots without first setting them to their defaults: items are copied by the
// thousand when a database is loaded or copied.
DatabaseItemColorSpaces::DatabaseItemColorSpaces(const DatabaseItemColorSpaces& other) noexcept =
    default;

DatabaseItemColorSpaces& DatabaseItemColorSpaces::operator=(
    const DatabaseItemColorSpaces& other) noexcept {
  for (unsigned slot = 0; slot < kPairCount; ++slot) spaces[slot] = other.spaces[slot];
  return *this;
}

void DatabaseItemColorSpaces::setColorSpace(huemetry::ColorXYZ xyz,
                                            huemetry::ColorIlluminantObserver pair) {
  spaces[getSpaceIndex(pair)] = xyz;
}

huemetry::ColorXYZ DatabaseItemColorSpaces::getColorSpace(
    huemetry::ColorIlluminantObserver pair) const {
  return spaces[getSpaceIndex(pair)];
}

unsigned DatabaseItemColorSpaces::getSpaceIndex(huemetry::ColorIlluminantObserver pair) const {
  // Compared as unsigned so that a negative field written directly is out of range too.
  const auto illuminant = static_cast<unsigned>(pair.illuminant);
  const auto observer = static_cast<unsigned>(pair.observer);
  if (illuminant > 7 || observer > 1) raise(ErrorCode::INVALID_PARAMETER);
  return illuminant * 2 + observer;
}

}  // namespace swatchbank
