// Any text loaded as a color correction file ends in a loaded correction or the reader's
// std::invalid_argument, never in a crash, a leak or undefined behaviour.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "huemetry/ColorCorrection.h"
#include "krx_testing/TemporaryFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const krx_testing::TemporaryFolder folder;
  const std::string input =
      folder.write("correction.txt", std::string(reinterpret_cast<const char*>(data), size));
  huemetry::ColorCorrection correction;
  try {
    correction.loadFromFile(input.c_str());
    correction.correctCoordinates(huemetry::ColorGeneric(1.0, 2.0, 3.0));
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
