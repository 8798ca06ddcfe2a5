// Any bytes read as the settings file of mode 1 end in settings or in one of the reader's
// standard exceptions, never in a crash, a hang, a leak or undefined behaviour.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

#include "blendstore_test/GenerateDatabaseSettings.h"
#include "krx_testing/TemporaryFolder.h"

namespace {

// One file per process, in a temporary folder of its own that goes when the fuzzer ends.
const std::string& inputPath() {
  static const krx_testing::TemporaryFolder folder;
  static const std::string path = folder.file("generateDatabaseSettings.ini");
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reader names unknown keys on standard output; the fuzzer's own report goes to standard
  // error, so the names are dropped.
  static const bool quiet = [] {
    std::cout.setstate(std::ios::badbit);
    return true;
  }();
  (void)quiet;
  std::FILE* file = std::fopen(inputPath().c_str(), "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    std::abort();
  }

  blendstore_test::GenerateDatabaseSettings settings;
  try {
    blendstore_test::loadGenerateDatabaseSettings(settings, inputPath());
  } catch (const std::invalid_argument&) {
  } catch (const std::out_of_range&) {
  } catch (const std::runtime_error&) {
  }
  if (settings.totColors > 2147483647u) __builtin_trap();
  return 0;
}
