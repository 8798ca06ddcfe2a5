#pragma once
// The data of a color database and the rules of every operation on it: items in list order,
// the group table, the read-only lock with its optional password, and the caller's flag.
// AColorDatabase puts the public interface in front of it; the database file code reaches the
// state through the unchecked accessors at the end, after making its own checks.

#include <cstddef>
#include <vector>

#include "ColorDatabaseGroups.h"
#include "swatchbank/ColorDatabaseItem.h"

namespace swatchbank {

class ColorDatabaseInterface;

class ColorDatabase {
 public:
  // The field is wider than the database file's 32 bytes, but a password keeps at most 31
  // characters: a longer one could not be stored in the file and read back whole.
  static constexpr std::size_t kPasswordField = 58;
  static constexpr std::size_t kMaxPasswordLength = 31;

  ColorDatabase();

  // Item operations. Checks come in the order given; each raises before anything changes.
  void setItem(unsigned index, const ColorDatabaseItem& item);     // locked 11, index 2
  void insertItem(unsigned index, const ColorDatabaseItem& item);  // locked 11, index > n 2
  ColorDatabaseItem getItem(unsigned index) const;                 // index 2
  void addItem(const ColorDatabaseItem& item);                     // locked 11
  void removeItem(unsigned index);                                 // locked 11, index 2
  void swapItems(unsigned first, unsigned second);                 // locked 11, indexes 2
  void setItemGroup(unsigned index, unsigned group);               // index 2, group 2, locked 11
  void sortItems(unsigned sortType);                               // locked 11
  unsigned getTotItems() const;
  bool isEmpty() const;

  // Group operations.
  void addGroup(const char* name);                      // locked 11, full 13, null 3
  void setGroupName(unsigned group, const char* name);  // locked 11, null 3, group 2
  void getGroupName(unsigned group, char* name) const;  // null 3, group 2
  void removeGroup(unsigned group);                     // locked 11, group 2
  void removeAllGroups();                               // locked 11
  unsigned getTotGroups() const;

  // Lock, password and flag.
  bool isReadOnly() const;
  void setReadOnly(bool readOnly, const char* password);  // unlocking: wrong password 16
  void setPassword(const char* password);                 // locked 11, null 3, too long 2
  void getPassword(char* password) const;                 // null 3
  bool hasPassword() const;
  bool isFlagged() const;
  void setFlagged();

  // Whole-database operations.
  void clear();  // locked 11
  void copyDatabase(ColorDatabaseInterface* source);
  void mergeDatabase(ColorDatabaseInterface* source, const char* password);
  // Exchanges the whole state with `other` (lock, flag, password, groups, items), member by
  // member: constant time, and it cannot fail.
  void swapContents(ColorDatabase& other) noexcept;

  // Unchecked access for loading and saving, which make their checks in their own order.
  // Locked with a password: raises 16 and changes nothing; otherwise leaves it unlocked.
  void unlockForReplacement();
  // No items (storage kept), no password, the default group alone; lock and flag unchanged.
  void empty();
  std::vector<ColorDatabaseItem>& items() { return items_; }
  const std::vector<ColorDatabaseItem>& items() const { return items_; }
  ColorDatabaseGroups& groups() { return groups_; }
  const ColorDatabaseGroups& groups() const { return groups_; }
  // The stored password, zero-terminated, at most 31 characters; empty when there is none.
  const char* password() const { return password_; }
  // Stores `text` as the password: null 3, longer than 31 characters 2 (nothing changed).
  void storePassword(const char* text);
  void setLocked(bool locked) { readOnly_ = locked; }
  void setFlag(bool flagged) { flagged_ = flagged; }

 private:
  void requireUnlocked() const;
  void requireItem(unsigned index) const;
  // Exact, case-sensitive, over the whole field whatever the texts, so the time taken does
  // not tell how much of a guess was right. A null text matches nothing.
  bool passwordMatches(const char* given) const;

  bool readOnly_;
  bool flagged_;
  char password_[kPasswordField];
  ColorDatabaseGroups groups_;
  std::vector<ColorDatabaseItem> items_;
};

}  // namespace swatchbank
