/*
 * Defines the default constructor and the copy and move operations out of line, each defaulted, so
 * each copies or moves the members one by one.
 */
#include "swatchbank/ColorDatabaseInterface.h"

namespace swatchbank {

ColorDatabaseInterface::ColorDatabaseInterface() = default;
ColorDatabaseInterface::ColorDatabaseInterface(const ColorDatabaseInterface&) = default;
ColorDatabaseInterface::ColorDatabaseInterface(ColorDatabaseInterface&&) = default;
ColorDatabaseInterface& ColorDatabaseInterface::operator=(const ColorDatabaseInterface&) = default;
ColorDatabaseInterface& ColorDatabaseInterface::operator=(ColorDatabaseInterface&&) = default;

}  // namespace swatchbank
