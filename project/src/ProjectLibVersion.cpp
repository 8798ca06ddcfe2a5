/*
 * Reports the library's version by reading the version record of the file the library was loaded
 * from, found through the address of its own exported function. Each way that reading can fail
 * becomes a ProjectLibException with its own text.
 */
#include "krx520_interface_project_lib/ProjectLibVersion.h"

#include "krx520_interface_project_lib/ProjectLibException.h"
#include "platform/FileVersion.h"

namespace krx520_interface_project_lib {

extern "C" huemetry::Version getKRX520InterfaceProjectLibVersion() {
  krx_platform::FileVersion file{};
  // This very function lies in the library's own file, wherever it was loaded from.
  switch (krx_platform::readOwnFileVersion(
      reinterpret_cast<const void*>(&getKRX520InterfaceProjectLibVersion), file)) {
    case krx_platform::FileVersionStatus::Ok:
      break;
    case krx_platform::FileVersionStatus::NoVersionInformation:
      throw ProjectLibException("Can't read info version");
    case krx_platform::FileVersionStatus::ReadFailed:
      throw ProjectLibException("Error reading info version");
    case krx_platform::FileVersionStatus::NoFixedInformation:
      throw ProjectLibException("Error searching for version number");
  }
  // The four numbers go over in the record's order: major, minor, build, revision.
  return huemetry::Version{file.major, file.minor, file.build, file.revision};
}

}  // namespace krx520_interface_project_lib
