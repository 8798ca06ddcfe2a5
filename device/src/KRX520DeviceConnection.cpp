// Finding the device: the candidate ports and their order, the attempt on each (open, polling
// thread, identification handshake, serial number, EEPROM block size), the connection test
// and disconnecting.

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <vector>

#include "KRX520Device.h"
#include "KRX520DeviceModules.h"
#include "KRX520ErrorCodes.h"
#include "krx520_device_library/KRX520Exception.h"
#include "platform/Serial.h"

namespace KRX520DeviceMain {

using krx520_device_library::Register;
using KRX520Exceptions::KRX520Exception;
namespace codes = KRX520Exceptions;

namespace {

constexpr unsigned kIdentificationRegister = 9;
constexpr int kHandshakeTimeoutMs = 500;
constexpr unsigned kSerialNumberRegister = 13;
constexpr int kSerialNumberTimeoutMs = 1000;
constexpr unsigned kBlockSizeRegister = 40;
constexpr int kBlockSizeTimeoutMs = 500;
// The block size of a device that doesn't tell its own.
constexpr int kDefaultBlockSize = 16;

// Where a port comes in the scan: by the decimal number that ends its name (/dev/ttyUSB12 gives
// 12), kept as its digits without leading zeros so that a number of any length compares
// without overflow; a name that ends in no digit comes after every numbered one.
struct PortOrder {
  bool numbered = false;
  std::string digits;

  explicit PortOrder(const std::string& name) {
    std::size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
    if (start == name.size()) return;
    numbered = true;
    const std::size_t firstSignificant = name.find_first_not_of('0', start);
    digits = firstSignificant == std::string::npos ? "0" : name.substr(firstSignificant);
  }

  bool operator<(const PortOrder& other) const {
    if (numbered != other.numbered) return numbered;
    if (digits.size() != other.digits.size()) return digits.size() < other.digits.size();
    return digits < other.digits;
  }
};

// The ports a connect tries, in order: the one given, or every present port.
std::vector<std::string> candidatePorts(const std::string& port) {
  if (!port.empty()) return {port};
  std::vector<std::string> names;
  for (const serial::PortInfo& info : serial::list_ports()) names.push_back(info.port);
  // Stable: ports of equal numbers (/dev/ttyUSB0 and /dev/ttyACM0) keep the system's order.
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return PortOrder(a) < PortOrder(b);
  });
  return names;
}

// One line of the scan's report, on its way at once.
void printLine(const std::string& line) { std::cout << line << std::endl; }

}  // namespace

void KRX520Device::connect(const std::string& port, int serialNumber) {
  {
    std::unique_lock<std::mutex> connection(connectionMutex);
    // A second connect waits for this one and then finds the object connected or not; a
    // disconnect holds the lock for its whole run.
    connectionCv.wait(connection, [this] { return !connectUnderWay; });
    // A second connect would reopen the open port under the running polling thread.
    if (pollThread.joinable() || serialPort->isOpen()) {
      throw KRX520Exception(codes::RESOURCE_BUSY);
    }
    connectUnderWay = true;
    // A connect that waited for another one while the object began to end stops as well.
    connectStopAsked = ending.load();
  }
  const std::string* found = nullptr;
  try {
    const std::vector<std::string> candidates = candidatePorts(port);

    printLine("Available ports:");
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      printLine(std::to_string(i) + " - " + candidates[i]);
    }
    setPortName("");

    for (const std::string& name : candidates) {
      if (connectStopped()) break;
      printLine("Try connecting on port " + name);
      if (tryPort(name, serialNumber)) {
        found = &name;
        break;
      }
    }
    if (endConnect(found)) return;
  } catch (...) {
    endConnect(nullptr);
    throw;
  }
  throw KRX520Exception(codes::NO_DEVICE_FOUND);
}

void KRX520Device::connectToPort(const std::string& port) { connect(port, 0); }

void KRX520Device::connectBySerialNumber(int serialNumber) { connect("", serialNumber); }

bool KRX520Device::tryPort(const std::string& name, int serialNumber) {
  // Refused only while the port is open, which it never is here; a failure passes on.
  serialPort->setPort(name);
  try {
    serialPort->open();
    if (!serialPort->isOpen()) {
      abandonAttempt();
      return false;
    }
    // The handshake and the reads after it are transactions: their replies come through the
    // polling thread.
    if (!startAttemptPolling() || !isConnected() ||
        (serialNumber != 0 && readRegister(Register(kControlModule, kSerialNumberRegister, 0),
                                           kSerialNumberTimeoutMs) != serialNumber)) {
      abandonAttempt();
      return false;
    }
    int blockSize = kDefaultBlockSize;
    try {
      blockSize =
          readRegister(Register(kControlModule, kBlockSizeRegister, 0), kBlockSizeTimeoutMs);
    } catch (const KRX520Exception&) {
      // A device without the register, or that is slow to tell it, moves pages of 16 bytes.
    }
    // Kept as the device answered it: page transfers refuse a size that fits no page buffer.
    setEEPROMBlockSize(blockSize);
    return true;
  } catch (...) {
    // Whatever failed (the open, the thread, the line), the port is only not the one.
    abandonAttempt();
    return false;
  }
}

bool KRX520Device::startAttemptPolling() {
  // Under the lock, so that a stop asked before the thread starts is seen here, and one asked
  // after it stops the thread.
  std::lock_guard<std::mutex> connection(connectionMutex);
  if (connectStopAsked) return false;
  startPollThread();
  return true;
}

bool KRX520Device::connectStopped() {
  std::lock_guard<std::mutex> connection(connectionMutex);
  return connectStopAsked;
}

bool KRX520Device::endConnect(const std::string* port) {
  std::lock_guard<std::mutex> connection(connectionMutex);
  // A stop asked after the last attempt succeeded still ends the connect: the disconnect that
  // asked it returns with the object disconnected.
  const bool connected = port != nullptr && !connectStopAsked;
  if (connected) {
    setPortName(*port);
  } else if (port != nullptr) {
    abandonAttempt();
  }
  connectUnderWay = false;
  connectionCv.notify_all();
  return connected;
}

void KRX520Device::stopConnectUnderWay() {
  if (!connectUnderWay) return;
  connectStopAsked = true;
  // The attempt's polling thread ends its work: the transactions waiting on it end with code 6,
  // the connect's own among them, and none sends another request. The connect joins it.
  stopPolling.store(true);
}

void KRX520Device::abandonAttempt() {
  // Connect never runs on the polling thread, so the join succeeds.
  stopPollThread();
  try {
    serialPort->close();
  } catch (...) {
    // The descriptor is released even when the system reports an error on close.
  }
  // A transaction of another thread may have read this port's firmware version meanwhile.
  forgetFirmwareVersion();
}

bool KRX520Device::isConnected() noexcept {
  try {
    if (!serialPort->isOpen()) return false;
    const int answer =
        readRegister(Register(kControlModule, kIdentificationRegister, 0), kHandshakeTimeoutMs);
    return static_cast<std::uint32_t>(answer) == kIdentificationValue;
  } catch (...) {
    return false;
  }
}

void KRX520Device::disconnect() {
  std::unique_lock<std::mutex> connection(connectionMutex);
  // A connect under way may wait for a transaction of another thread without end: it is stopped
  // rather than waited behind, and this thread never joins its polling thread.
  while (connectUnderWay) {
    stopConnectUnderWay();
    connectionCv.wait(connection);
  }
  if (!pollThread.joinable()) return;
  stopPollThread();
  // Forgotten before the close, which may throw: the next device may run other firmware.
  forgetFirmwareVersion();
  if (serialPort->isOpen()) serialPort->close();
}

std::string KRX520Device::getPortName() const {
  std::lock_guard<std::mutex> lock(portNameMutex);
  return portName;
}

void KRX520Device::setPortName(const std::string& name) {
  std::lock_guard<std::mutex> lock(portNameMutex);
  portName = name;
}

}  // namespace KRX520DeviceMain
