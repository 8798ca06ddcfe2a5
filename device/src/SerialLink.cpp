/*
 * Adapts a serial-port object to the SerialLink interface. The constructor fixes the line settings
 * and time-outs once, before any port is named or opened, and every other method forwards to the
 * owned port and returns its result unchanged. A caller names the port with setPort and then calls
 * open, since the port name is refused while the port is open.
 */
#include "SerialLink.h"

#include "platform/Serial.h"

namespace KRX520DeviceMain {

namespace {

constexpr std::uint32_t kBaudRate = 115200;
constexpr std::uint32_t kReadWriteTimeoutMs = 50;

}  // namespace

SerialLink::~SerialLink() = default;

SerialPortLink::SerialPortLink() : port_(std::make_unique<serial::Serial>()) {
  port_->setBaudrate(kBaudRate);
  port_->setByteSize(serial::ByteSize::Eight);
  port_->setStopBits(serial::StopBits::One);
  port_->setParity(serial::Parity::None);
  // No inter-byte limit is set, so only the 50 ms constants bound a read or a write.
  serial::Timeout timeout;
  timeout.interByte = serial::Timeout::kNone;
  timeout.readConstant = kReadWriteTimeoutMs;
  timeout.writeConstant = kReadWriteTimeoutMs;
  port_->setTimeout(timeout);
}

SerialPortLink::~SerialPortLink() = default;

void SerialPortLink::setPort(const std::string& name) { port_->setPort(name); }
void SerialPortLink::open() { port_->open(); }
bool SerialPortLink::isOpen() { return port_->isOpen(); }
void SerialPortLink::close() { port_->close(); }
std::size_t SerialPortLink::available() { return port_->available(); }

std::size_t SerialPortLink::waitForBytes(std::size_t count, std::uint32_t timeoutMs) {
  return port_->waitForBytes(count, timeoutMs);
}

std::size_t SerialPortLink::read(std::uint8_t* buffer, std::size_t size) {
  return port_->read(buffer, size);
}

std::size_t SerialPortLink::write(const std::uint8_t* data, std::size_t size) {
  return port_->write(data, size);
}

// Gives callers the owned port itself; it is created once in the constructor, so the reference
// stays valid while this link lives.
serial::Serial& SerialPortLink::port() { return *port_; }

}  // namespace KRX520DeviceMain
