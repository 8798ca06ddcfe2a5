#include "swatchbank/SwatchbankVersion.h"

#include "ColorDatabaseErrors.h"
#include "platform/FileVersion.h"

namespace swatchbank {

extern "C" huemetry::Version getSwatchbankVersion() {
  krx_platform::FileVersion file{};
  // This very function lies in the library's own file, wherever it was loaded from.
  if (krx_platform::readOwnFileVersion(reinterpret_cast<const void*>(&getSwatchbankVersion),
                                       file) != krx_platform::FileVersionStatus::Ok) {
    raise(ErrorCode::GENERAL_FAILURE);
  }
  return huemetry::Version{file.major, file.minor, file.build, file.revision};
}

}  // namespace swatchbank
