// Any text loaded as a Hunter Lab conversion parameters file sets the parameters or throws the
// loader's std::invalid_argument, leaving them as they were, never a crash, a leak or undefined
// behaviour.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "huemetry/ColorXYZ.h"
#include "krx_testing/TemporaryFolder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The loader prints a line for every load; the fuzzer's own report goes to standard error.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using huemetry::ColorXYZ;
  static const krx_testing::TemporaryFolder folder;
  const std::string input =
      folder.write("hunter.txt", std::string(reinterpret_cast<const char*>(data), size));
  const huemetry::HunterLabConversionParameters before = ColorXYZ::hunterLabConversionParameters_;
  try {
    ColorXYZ::loadHunterLabConversionParameters(input.c_str());
  } catch (const std::invalid_argument&) {
    if (std::memcmp(&before, &ColorXYZ::hunterLabConversionParameters_, sizeof before) != 0) {
      __builtin_trap();
    }
  }
  ColorXYZ(20.0, 30.0, 40.0, huemetry::ColorIlluminantObserver()).toHunterLab().toXYZ();
  return 0;
}
