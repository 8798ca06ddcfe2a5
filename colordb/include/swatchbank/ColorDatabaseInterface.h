#pragma once
// A color database: named colors (ColorDatabaseItem) in list order, in up to 16 named groups,
// behind a read-only lock with an optional password. Made by createColorDatabase and ended
// only through destroy(); callers never delete it.
//
// The lock and its password guard against accidental edits, not against a determined caller:
// anyone holding the object can read the password back (getPassword) and the database file
// keeps it as it is. Do not use it as access control or reuse a real secret as this password.
//
// Every failure is a ColorDatabaseExceptions::ColorDatabaseException, raised before anything
// changes. Locked means isReadOnly(); a change to a locked database raises 11.

#include "swatchbank/ColorDatabaseItem.h"
#include "swatchbank/SwatchbankExport.h"

namespace swatchbank {

class SWATCHBANK_EXPORT ColorDatabaseInterface {
 public:
  // The order of these operations is the library's binary interface with outside callers:
  // never reorder, insert or remove one.

  // Empties the database whatever its lock and frees it; the object is gone afterwards.
  virtual void destroy() = 0;
  // Replaces everything by the source's items, groups, lock, flag and password. Locked with a
  // password: 16. A source longer than 16 groups: 13; its password longer than 31 characters: 2.
  virtual void copyDatabase(ColorDatabaseInterface* source) = 0;
  // Appends the source's items and groups (source group g becomes group count + g - 1 while
  // there is room, otherwise its items go to group 0). Locked with a password: `password` must
  // match (16). Ends locked if either side was; keeps its own password.
  virtual void mergeDatabase(ColorDatabaseInterface* source, const char* password) = 0;
  // Replaces the content by a database file (.cdb) or a text import (.csv, .txt).
  virtual void loadFromFile(const char* path) = 0;
  // Writes the binary database file; allowed while locked.
  virtual void saveToFile(const char* path) = 0;

  // Items; an index is a position 0..count-1 (2 when out of range).
  virtual void setItem(unsigned index, ColorDatabaseItem item) = 0;
  // index == count appends.
  virtual void insertItem(unsigned index, ColorDatabaseItem item) = 0;
  virtual ColorDatabaseItem getItem(unsigned index) = 0;
  virtual void addItem(ColorDatabaseItem item) = 0;
  virtual void removeItem(unsigned index) = 0;
  virtual void swapItems(unsigned first, unsigned second) = 0;
  // No items, only the default group, no password; the flag stays.
  virtual void clear() = 0;
  // 0 name descending, 1 name ascending, 2 newest first, 3 oldest first; any other type leaves
  // the order. Equal keys end in the order a selection sort leaves them.
  virtual void sortItems(unsigned sortType) = 0;
  virtual void setItemGroup(unsigned index, unsigned group) = 0;

  // Groups: group 0 is "default group" and can be neither renamed nor removed. Names keep at
  // most 31 characters.
  virtual void addGroup(const char* name) = 0;
  // Items of the group go to group 0, items of later groups move down one number.
  virtual void removeGroup(unsigned group) = 0;
  virtual void setGroupName(unsigned group, const char* name) = 0;
  // `name` must hold 32 bytes.
  virtual void getGroupName(unsigned group, char* name) = 0;
  virtual void removeAllGroups() = 0;

  virtual unsigned getTotItems() = 0;
  virtual bool isReadOnly() = 0;
  // Locking needs no password; unlocking needs the stored one when there is one (16).
  virtual void setReadOnly(bool readOnly, const char* password) = 0;
  // At most 31 characters (2 when longer); an empty text removes the password.
  virtual void setPassword(const char* password) = 0;
  // `password` must hold 32 bytes.
  virtual void getPassword(char* password) = 0;
  virtual bool hasPassword() = 0;
  virtual bool isFlagged() = 0;
  // Only copying and loading clear the flag again.
  virtual void setFlagged() = 0;
  virtual bool isEmpty() = 0;
  // 1..16, the default group included.
  virtual unsigned getTotGroups() = 0;

 protected:
  ColorDatabaseInterface();
  ColorDatabaseInterface(const ColorDatabaseInterface&);
  ColorDatabaseInterface(ColorDatabaseInterface&&);
  ColorDatabaseInterface& operator=(const ColorDatabaseInterface&);
  ColorDatabaseInterface& operator=(ColorDatabaseInterface&&);
  // Not virtual and not public: an object ends through destroy(), inside the library.
  ~ColorDatabaseInterface() = default;
};

}  // namespace swatchbank
