// Any bytes loaded as the binary form (see FormulationFuzzSupport.h for what is checked).

#include "FormulationFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::loadAndCheck(data, size, "input.bin");
  return 0;
}
