// Any text loaded as a color import ends in a loaded database, a library error or the color
// library's character string, never in a crash, a leak or undefined behaviour.

#include <cstdint>
#include <string>

#include "krx_testing/TemporaryFolder.h"
#include "swatchbank/Swatchbank.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const krx_testing::TemporaryFolder folder;
  const std::string input =
      folder.write("input.csv", std::string(reinterpret_cast<const char*>(data), size));

  swatchbank::ColorDatabaseInterface* db = swatchbank::createColorDatabase();
  try {
    db->loadFromFile(input.c_str());
    if (db->isReadOnly()) __builtin_trap();
  } catch (const swatchbank::SwatchbankException&) {
  } catch (const char*) {
  }
  db->destroy();
  return 0;
}
