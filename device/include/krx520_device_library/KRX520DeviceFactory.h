#pragma once
// Makes device objects: the only way to get one.

#include "krx520_device_library/KRX520DeviceExport.h"
#include "krx520_device_library/KRX520DeviceInterface.h"

namespace krx520_device_library {

// A new device object, not connected, with an EEPROM block size of 16 and a last status of 0.
// Each call makes a separate object; the caller ends it with destroy(), never with delete, once
// no other thread uses it: destroy() frees what an operation under way on another thread uses
// (a pending transaction's locks, a waitButtonEvent's event). disconnect() ends pending
// transactions with code 6, but not a waitButtonEvent, which ends at its time-out.
// Throws std::bad_alloc when memory runs out, and std::system_error when the system refuses the
// named event "ButtonStateChanged" that every device object opens.
extern "C" KRX520_DEVICE_EXPORT KRX520DeviceInterface* createKRX520Device();

}  // namespace krx520_device_library
