// Any text as the calibration target file of the working folder gives a target set, its count
// and its targets, or the reader's character string, never a crash, a leak or undefined
// behaviour.

#include <cstdint>
#include <cstdio>

#include "huemetry/CalibrationData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The file has a fixed name in the working folder, so it is written there: the fuzzing stage
  // runs the program in its build folder.
  std::FILE* file = std::fopen("calibrationTarget.ini", "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    __builtin_trap();
  }
  try {
    const huemetry::CalibrationData set(huemetry::TARGETS_FROM_FILE, 0);
    if (set.getTotTargets() > huemetry::CalibrationData::kTargetCapacity) __builtin_trap();
  } catch (const char*) {
  }
  huemetry::CalibrationData none;
  try {
    const unsigned int count = none.loadNumTargetFromFile();
    delete[] none.loadColorXYZFromFile();
    (void)count;
  } catch (const char*) {
  }
  return 0;
}
