/*
 * Test hooks that swap the platform's serial port listing for a caller-supplied lister and set the
 * named-event scope.
 */
#include "krx520_device_library/KRX520DeviceTestHooks.h"

#include <utility>

#include "platform/NamedEvent.h"
#include "platform/Serial.h"

namespace krx520_device_library {
namespace test_hooks {

void setSerialPortLister(SerialPortLister lister) {
  // An empty lister clears the platform's lister instead of being wrapped.
  if (!lister) {
    serial::setPortLister(nullptr);
    return;
  }
  // Each listing converts every description the lister gives into a serial::PortInfo.
  serial::setPortLister([lister = std::move(lister)] {
    std::vector<serial::PortInfo> ports;
    for (const SerialPortDescription& port : lister()) {
      ports.push_back(serial::PortInfo{port.port, port.description, port.hardwareId});
    }
    return ports;
  });
}

void setNamedEventScope(const std::string& scope) { krx_platform::setNamedEventScope(scope); }

}  // namespace test_hooks
}  // namespace krx520_device_library
