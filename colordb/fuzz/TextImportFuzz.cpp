// Any text loaded as a color import ends in a loaded database, a library error or the color
// library's character string, never in a crash, a leak or undefined behaviour.

#include <cstdint>
#include <string>

#include "ScratchFile.h"
#include "swatchbank/Swatchbank.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string input = fuzzing::scratchFolder().file("input.csv");
  fuzzing::writeInput(input, data, size);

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
