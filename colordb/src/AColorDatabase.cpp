/*
 * Each interface call passes straight to the ColorDatabase base, except loading and saving, which
 * go through the database file functions, and destroy(), which ends the object. Every check and
 * error code comes from those functions.
 */
#include "AColorDatabase.h"

#include "ColorDatabaseFile.h"

namespace swatchbank {

// empty() zeroes the password field before the memory is freed; the destructor is private, so this
// is the only way to end the object, and the object must not be used afterwards.
void AColorDatabase::destroy() {
  empty();
  delete this;
}

void AColorDatabase::copyDatabase(ColorDatabaseInterface* source) {
  ColorDatabase::copyDatabase(source);
}
void AColorDatabase::mergeDatabase(ColorDatabaseInterface* source, const char* password) {
  ColorDatabase::mergeDatabase(source, password);
}
// Unlocks the database, raising 16 when a password guards the lock, and empties it before reading.
// Once the path and lock checks pass, the old contents are gone even if the read then fails.
void AColorDatabase::loadFromFile(const char* path) { loadColorDatabaseFile(*this, path); }
// Always writes the binary layout, whatever the path's extension; an item the file cannot hold
// raises 2 before anything is written.
void AColorDatabase::saveToFile(const char* path) { saveColorDatabaseFile(*this, path); }
void AColorDatabase::setItem(unsigned index, ColorDatabaseItem item) {
  ColorDatabase::setItem(index, item);
}
void AColorDatabase::insertItem(unsigned index, ColorDatabaseItem item) {
  ColorDatabase::insertItem(index, item);
}
ColorDatabaseItem AColorDatabase::getItem(unsigned index) { return ColorDatabase::getItem(index); }
void AColorDatabase::addItem(ColorDatabaseItem item) { ColorDatabase::addItem(item); }
void AColorDatabase::removeItem(unsigned index) { ColorDatabase::removeItem(index); }
void AColorDatabase::swapItems(unsigned first, unsigned second) {
  ColorDatabase::swapItems(first, second);
}
void AColorDatabase::clear() { ColorDatabase::clear(); }
void AColorDatabase::sortItems(unsigned sortType) { ColorDatabase::sortItems(sortType); }
void AColorDatabase::setItemGroup(unsigned index, unsigned group) {
  ColorDatabase::setItemGroup(index, group);
}
void AColorDatabase::addGroup(const char* name) { ColorDatabase::addGroup(name); }
void AColorDatabase::removeGroup(unsigned group) { ColorDatabase::removeGroup(group); }
void AColorDatabase::setGroupName(unsigned group, const char* name) {
  ColorDatabase::setGroupName(group, name);
}
void AColorDatabase::getGroupName(unsigned group, char* name) {
  ColorDatabase::getGroupName(group, name);
}
void AColorDatabase::removeAllGroups() { ColorDatabase::removeAllGroups(); }
unsigned AColorDatabase::getTotItems() { return ColorDatabase::getTotItems(); }
bool AColorDatabase::isReadOnly() { return ColorDatabase::isReadOnly(); }
// A password is checked only when unlocking; locking needs none.
void AColorDatabase::setReadOnly(bool readOnly, const char* password) {
  ColorDatabase::setReadOnly(readOnly, password);
}
void AColorDatabase::setPassword(const char* password) { ColorDatabase::setPassword(password); }
void AColorDatabase::getPassword(char* password) { ColorDatabase::getPassword(password); }
bool AColorDatabase::hasPassword() { return ColorDatabase::hasPassword(); }
bool AColorDatabase::isFlagged() { return ColorDatabase::isFlagged(); }
void AColorDatabase::setFlagged() { ColorDatabase::setFlagged(); }
bool AColorDatabase::isEmpty() { return ColorDatabase::isEmpty(); }
unsigned AColorDatabase::getTotGroups() { return ColorDatabase::getTotGroups(); }

}  // namespace swatchbank
