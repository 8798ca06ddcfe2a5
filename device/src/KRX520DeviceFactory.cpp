/*
 * A C-linkage factory: each call returns a new, heap-allocated KRX520DeviceAdapter through its
 * interface.
 */
#include "krx520_device_library/KRX520DeviceFactory.h"

#include "KRX520DeviceAdapter.h"

namespace krx520_device_library {

extern "C" KRX520DeviceInterface* createKRX520Device() { return new KRX520DeviceAdapter(); }

}  // namespace krx520_device_library
