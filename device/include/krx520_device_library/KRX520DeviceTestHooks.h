#pragma once
// Meant for tests of the device control library, not for applications: ways to reach the
// services the library uses inside itself, so that a test can stand in serial ports and keep
// its button events apart from those of programs running beside it. The library keeps its own
// copy of these services, which a program's own copy (if it has one) does not reach.

#include <functional>
#include <string>
#include <vector>

#include "krx520_device_library/KRX520DeviceExport.h"

namespace krx520_device_library {
namespace test_hooks {

// One serial port as the library's port scan sees it: the path that opens it, what it is, and
// where it sits.
struct SerialPortDescription {
  std::string port;
  std::string description;
  std::string hardwareId;
};

using SerialPortLister = std::function<std::vector<SerialPortDescription>()>;

// Replaces the list of present serial ports that the library's port scan walks through; an
// empty function brings back the system's own list.
KRX520_DEVICE_EXPORT void setSerialPortLister(SerialPortLister lister);

// Sets the scope that joins the system name of every named event the library opens from now
// on ("ButtonStateChanged" among them), so that only device objects of programs using the same
// scope share an event; an empty scope brings back the events the user's programs share.
// 1 to 100 letters, digits, '_', '-' or '.'; another scope throws std::invalid_argument.
KRX520_DEVICE_EXPORT void setNamedEventScope(const std::string& scope);

}  // namespace test_hooks
}  // namespace krx520_device_library
