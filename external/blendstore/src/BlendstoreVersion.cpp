#include "blendstore/BlendstoreVersion.h"

#include <stdexcept>

#include "platform/FileVersion.h"

namespace blendstore {

extern "C" huemetry::Version getBlendstoreVersion() {
  krx_platform::FileVersion file{};
  // This very function lies in the library's own file, wherever it was loaded from.
  if (krx_platform::readOwnFileVersion(reinterpret_cast<const void*>(&getBlendstoreVersion),
                                       file) != krx_platform::FileVersionStatus::Ok) {
    throw std::runtime_error("Can't read the file version of the Blendstore library");
  }
  return huemetry::Version{file.major, file.minor, file.build, file.revision};
}

}  // namespace blendstore
