#pragma once
// Makes device objects: the only way to get one.

#include "krx520_device_library/KRX520DeviceExport.h"
#include "krx520_device_library/KRX520DeviceInterface.h"

namespace krx520_device_library {

// A new device object, not connected, with an EEPROM block size of 16 and a last status of 0.
// Each call makes a separate object; the caller ends it with destroy(), never with delete.
// destroy() may come while other threads are inside calls of the object: it ends them (a
// transaction with code 6, a waitButtonEvent with code 13, a connect with code 2), waits until
// none is left and frees the object. A call not ordered before destroy() is the caller's fault,
// and a thread whose call ended during destroy() must not call the object again.
// Throws std::bad_alloc when memory runs out, and std::system_error when the system refuses the
// named event "ButtonStateChanged" that every device object opens.
extern "C" KRX520_DEVICE_EXPORT KRX520DeviceInterface* createKRX520Device();

}  // namespace krx520_device_library
