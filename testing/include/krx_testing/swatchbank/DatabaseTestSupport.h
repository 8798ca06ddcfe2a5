#pragma once
// Small helpers shared by the database test programs.

#include <cstring>
#include <memory>
#include <string>

#include "swatchbank/Swatchbank.h"

namespace swatchbank_test {

struct Destroy {
  void operator()(swatchbank::ColorDatabaseInterface* db) const { db->destroy(); }
};
// A database that ends through destroy() when the test leaves.
using Database = std::unique_ptr<swatchbank::ColorDatabaseInterface, Destroy>;

inline Database newDatabase() { return Database(swatchbank::createColorDatabase()); }

// The text of the ColorDatabaseException the call raises, "" when it raises none.
template <typename Call>
std::string errorOf(Call&& call) {
  try {
    call();
  } catch (const ColorDatabaseExceptions::ColorDatabaseException& e) {
    return e.what();
  }
  return "";
}

inline swatchbank::ColorDatabaseItem makeItem(const char* name, unsigned group = 0) {
  swatchbank::ColorDatabaseItem item;
  std::strncpy(item.name, name, sizeof(item.name) - 1);
  item.group = static_cast<std::uint16_t>(group);
  return item;
}

inline std::string groupName(swatchbank::ColorDatabaseInterface& db, unsigned group) {
  char name[32] = {};
  db.getGroupName(group, name);
  return name;
}

inline std::string password(swatchbank::ColorDatabaseInterface& db) {
  char text[32] = {};
  db.getPassword(text);
  return text;
}

}  // namespace swatchbank_test
