// Any text loaded as a temperature drift table file gives a table that exports again and looks
// factors up, or the reader's character string, never a crash, a leak or undefined behaviour.

#include <cstdint>
#include <string>

#include "huemetry/TemperatureDriftParameters.h"
#include "krx_testing/TemporaryFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const krx_testing::TemporaryFolder folder;
  const std::string input =
      folder.write("drift.txt", std::string(reinterpret_cast<const char*>(data), size));
  huemetry::TemperatureDriftParameters table;
  try {
    table.setTemperatureDriftLUT(input.c_str());
  } catch (const char*) {
    return 0;
  }
  try {
    table.getTemperatureDriftScalingFactor(25.0);
  } catch (const char*) {  // bounds wider than the rows
  }
  try {
    table.exportTemperatureDriftLUT(folder.file("exported.txt").c_str(), 1000000.0);
    huemetry::TemperatureDriftParameters back;
    back.setTemperatureDriftLUT(folder.file("exported.txt").c_str());
    // What the exporter writes, its reader takes.
    if (back.totLUTEntries != table.totLUTEntries) __builtin_trap();
  } catch (const char* refused) {  // values the file cannot hold are refused before writing
    (void)refused;
  }
  return 0;
}
