#include "huemetry/Version.h"
#include "platform/FileVersion.h"

namespace huemetry {

extern "C" Version getHuemetryVersion() {
  Version version{0, 0, 0, 0};
  krx_platform::FileVersion file{};
  // This very function lies in the library's own file, wherever it was loaded from.
  if (krx_platform::readOwnFileVersion(reinterpret_cast<const void*>(&getHuemetryVersion), file) ==
      krx_platform::FileVersionStatus::Ok) {
    version = Version{file.major, file.minor, file.build, file.revision};
  }
  return version;
}

}  // namespace huemetry
