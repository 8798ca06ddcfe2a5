// Any text loaded as a custom color space file, its formulas included, ends in a loaded space
// that converts, or in the reader's std::invalid_argument, never in a crash, a hang, a leak or
// undefined behaviour. The seeds hold formulas as long as a formula may be, so that inputs reach
// the parser's deep paths.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "huemetry/CustomColorSpace.h"
#include "krx_testing/TemporaryFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const krx_testing::TemporaryFolder folder;
  const std::string input =
      folder.write("space.txt", std::string(reinterpret_cast<const char*>(data), size));
  huemetry::CustomColorSpace space;
  try {
    space.loadSettings(input.c_str());
  } catch (const std::invalid_argument&) {
  }
  // Loaded, partly loaded or refused: the space converts or says why it cannot.
  try {
    space.fromSourceColor(huemetry::ColorGeneric(0.0, -1.0, 2.5));
    space.fromXYZ(huemetry::ColorXYZ(20.0, 30.0, 40.0, huemetry::ColorIlluminantObserver()));
  } catch (const std::invalid_argument&) {
  } catch (const std::runtime_error&) {  // a loop past its bound
  } catch (const char*) {                // an sRGB source under another illuminant
  }
  return 0;
}
