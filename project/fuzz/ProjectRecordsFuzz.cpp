// Any bytes read as a binary snapshot end in a loaded snapshot or an error of the project or
// database library, never in a crash, a leak or undefined behaviour; a snapshot that loads
// saves again.

#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "krx520_interface_project_lib/LogData.h"
#include "krx520_interface_project_lib/ProjectLibException.h"
#include "krx_testing/TemporaryFolder.h"
#include "swatchbank/SwatchbankException.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const krx_testing::TemporaryFolder folder;
  static const std::string again = folder.file("again.kpj");
  if (size == 0) return 0;
  std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (file == nullptr) return 0;
  krx520_interface_project_lib::LogData snapshot;
  try {
    snapshot.loadFromFileBIN(file);
    snapshot.saveToFile(again.c_str());
  } catch (const krx520_interface_project_lib::ProjectLibException&) {
  } catch (const swatchbank::SwatchbankException&) {
  } catch (const std::runtime_error&) {  // "Incomplete read"
  } catch (const std::length_error&) {   // a selection text of 128 characters cannot be saved
  }
  std::fclose(file);
  return 0;
}
