#pragma once
// The group table of a database: up to 16 named groups numbered 0..count-1; group 0 is the
// default group. The table only keeps names: locks and item renumbering belong to the database.

#include <cstdint>

namespace swatchbank {

class ColorDatabaseGroups {
 public:
  static constexpr unsigned kMaxGroups = 16;
  static constexpr unsigned kNameField = 32;  // a name keeps at most 31 characters
  static constexpr const char* kDefaultGroupName = "default group";

  // Group 0 alone, named "default group".
  ColorDatabaseGroups();

  unsigned count() const { return count_; }
  bool full() const { return count_ >= kMaxGroups; }
  // The zero-terminated name of `group` < count().
  const char* name(unsigned group) const { return names_[group]; }

  // Back to group 0 alone, "default group"; the other name fields cleared.
  void reset();
  // `name` (cut to 31 characters) becomes group count(); raises 13 when the table is full.
  void add(const char* name);
  // Clears the name field of `group` < count() and stores `name` cut to 31 characters.
  void rename(unsigned group, const char* name);
  // Removes `group` (1 <= group < count()); later names move down one place.
  void remove(unsigned group);

 private:
  std::uint32_t count_;
  char names_[kMaxGroups][kNameField];
};

}  // namespace swatchbank
