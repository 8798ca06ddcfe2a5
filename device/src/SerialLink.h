#pragma once
// The device object's view of its serial port: the few operations it uses, so that the
// polling step can also be driven by an in-memory line (fuzzing) instead of a real port.
// Failures are exceptions derived from std::exception (those of the serial-port layer for the
// real port).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace serial {
class Serial;
}

namespace KRX520DeviceMain {

class SerialLink {
 public:
  virtual ~SerialLink();

  // The port to open next; refused while open.
  virtual void setPort(const std::string& name) = 0;
  virtual void open() = 0;
  virtual bool isOpen() = 0;
  virtual void close() = 0;
  // Bytes received and not read yet.
  virtual std::size_t available() = 0;
  // Waits until `count` bytes are waiting, `timeoutMs` passes or the port closes; answers how
  // many are waiting.
  virtual std::size_t waitForBytes(std::size_t count, std::uint32_t timeoutMs) = 0;
  // Answers how many bytes were read or written.
  virtual std::size_t read(std::uint8_t* buffer, std::size_t size) = 0;
  virtual std::size_t write(const std::uint8_t* data, std::size_t size) = 0;
};

// A real serial port, set for the device family's line: 115200 baud, 8 data bits, no parity,
// 1 stop bit, no flow control; reads and writes give up after 50 ms.
class SerialPortLink : public SerialLink {
 public:
  SerialPortLink();
  ~SerialPortLink() override;

  void setPort(const std::string& name) override;
  void open() override;
  bool isOpen() override;
  void close() override;
  std::size_t available() override;
  std::size_t waitForBytes(std::size_t count, std::uint32_t timeoutMs) override;
  std::size_t read(std::uint8_t* buffer, std::size_t size) override;
  std::size_t write(const std::uint8_t* data, std::size_t size) override;

  serial::Serial& port();

 private:
  std::unique_ptr<serial::Serial> port_;
};

}  // namespace KRX520DeviceMain
