#pragma once
// How the system's own list of serial ports is made from the kernel's tty class folder, given
// by path so that tests can scan a folder tree of their own.

#include <string>
#include <vector>

#include "platform/Serial.h"

namespace serial {

// Every port below `ttyClassDir` (normally /sys/class/tty) that is a USB serial device
// (ttyUSB), a USB modem-class device (ttyACM) or a UART the kernel found hardware for (its
// "type" is not 0), named `devDir` + "/" + its name, ordered by name.
std::vector<PortInfo> scanPorts(const std::string& ttyClassDir, const std::string& devDir);

}  // namespace serial
