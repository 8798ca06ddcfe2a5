#include "krx520_device_library/KRX520DeviceLibraryVersion.h"

#include "KRX520ErrorCodes.h"
#include "krx520_device_library/KRX520Exception.h"
#include "platform/FileVersion.h"

namespace krx520_device_library {

extern "C" huemetry::Version getKRX520DeviceLibraryVersion() {
  krx_platform::FileVersion file{};
  // This very function lies in the library's own file, wherever it was loaded from.
  if (krx_platform::readOwnFileVersion(
          reinterpret_cast<const void*>(&getKRX520DeviceLibraryVersion), file) !=
      krx_platform::FileVersionStatus::Ok) {
    throw KRX520Exceptions::KRX520Exception(KRX520Exceptions::GENERAL_FAILURE);
  }
  return huemetry::Version{file.major, file.minor, file.build, file.revision};
}

}  // namespace krx520_device_library
