#pragma once
// The file version of the device control library.

#include "huemetry/Version.h"
#include "krx520_device_library/KRX520DeviceExport.h"

namespace krx520_device_library {

// Throws KRX520DeviceException code 0 "General failure" when the library's own file carries no
// readable version.
extern "C" KRX520_DEVICE_EXPORT huemetry::Version getKRX520DeviceLibraryVersion();

}  // namespace krx520_device_library
