// Any bytes after a header of writer version 1.10 are read as the old fixed layout: they end
// in a loaded snapshot or an error of the project or database library, never in a crash, a
// leak or undefined behaviour.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "krx520_interface_project_lib/KRX520InterfaceProject.h"
#include "krx520_interface_project_lib/ProjectLibException.h"
#include "krx_testing/TemporaryFolder.h"
#include "swatchbank/SwatchbankException.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const krx_testing::TemporaryFolder folder;
  // The magic 0x5A3B7391, then version 1.10.0.0, little-endian.
  static const std::string header("\x91\x73\x3B\x5A\x01\0\0\0\x0A\0\0\0\0\0\0\0\0\0\0\0", 20);
  const std::string path =
      folder.write("old.kpj", header + std::string(reinterpret_cast<const char*>(data), size));
  static krx520_interface_project_lib::KRX520InterfaceProject project;
  krx520_interface_project_lib::LogData snapshot;
  try {
    project.loadProject(path.c_str(), &snapshot);
    if (!project.oldFormat) __builtin_trap();
  } catch (const krx520_interface_project_lib::ProjectLibException&) {
  } catch (const swatchbank::SwatchbankException&) {
  } catch (const std::runtime_error&) {  // "Incomplete read"
  }
  return 0;
}
