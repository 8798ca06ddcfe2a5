// Any bytes loaded as a binary database file end in a loaded database or a library error, never
// in a crash, a leak or undefined behaviour; a database that loads saves again (or is refused
// with a library error) and reloads with the same items, groups, lock, flag and password.

#include <cstdint>
#include <cstring>
#include <string>

#include "krx_testing/TemporaryFolder.h"
#include "swatchbank/Swatchbank.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const krx_testing::TemporaryFolder folder;
  const std::string input =
      folder.write("input.cdb", std::string(reinterpret_cast<const char*>(data), size));
  const std::string again = folder.file("again.cdb");

  swatchbank::ColorDatabaseInterface* db = swatchbank::createColorDatabase();
  swatchbank::ColorDatabaseInterface* copy = swatchbank::createColorDatabase();
  try {
    db->loadFromFile(input.c_str());
    db->saveToFile(again.c_str());
    copy->loadFromFile(again.c_str());
    check(copy->getTotItems() == db->getTotItems());
    check(copy->getTotGroups() == db->getTotGroups());
    check(copy->isReadOnly() == db->isReadOnly());
    check(copy->isFlagged() == db->isFlagged());
    char first[32] = {}, second[32] = {};
    db->getPassword(first);
    copy->getPassword(second);
    check(std::strcmp(first, second) == 0);
    for (unsigned i = 0; i < db->getTotItems(); ++i) {
      check(std::strcmp(db->getItem(i).name, copy->getItem(i).name) == 0);
    }
  } catch (const swatchbank::SwatchbankException&) {
  }
  copy->destroy();
  db->destroy();
  return 0;
}
