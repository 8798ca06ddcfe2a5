#pragma once
// A serial port over POSIX termios: raw bytes in and out with time-outs, for the device library's
// register frames. Opening takes the port exclusively, so that a port scan never talks into a
// port another program is using.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace serial {

// Every failure of this layer; the two below narrow it down.
class SerialException : public std::exception {
 public:
  explicit SerialException(std::string message);
  const char* what() const noexcept override;

 private:
  std::string message_;
};

// The system refused an operation on the port (open, settings, read, write, close, hang-up).
class IOException : public SerialException {
 public:
  // `errorNumber` is the errno value, or 0 when the failure has none (a hang-up).
  IOException(const std::string& operation, const std::string& port, int errorNumber);
  int errorNumber() const noexcept;

 private:
  int errorNumber_;
};

// An operation that needs an open port was asked of a closed one.
class PortNotOpenedException : public SerialException {
 public:
  explicit PortNotOpenedException(const std::string& operation);
};

enum class ByteSize { Five = 5, Six = 6, Seven = 7, Eight = 8 };
enum class Parity { None, Odd, Even };
enum class StopBits { One, Two };

// Time-outs in milliseconds. A read ends when all bytes have come, when
// readConstant + readMultiplier × size has passed, or, after its first byte, when no further byte
// came within interByte (kNone: no such limit). A write ends likewise with the write pair.
struct Timeout {
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::uint32_t interByte = kNone;
  std::uint32_t readConstant = 0;
  std::uint32_t readMultiplier = 0;
  std::uint32_t writeConstant = 0;
  std::uint32_t writeMultiplier = 0;
};

// One port of the system: its name (the path that opens it), what it is, and where it sits.
struct PortInfo {
  std::string port;
  std::string description;
  std::string hardwareId;
};

class Serial {
 public:
  // Closed, without a port name, set to 115200 baud, 8 data bits, no parity, 1 stop bit,
  // no flow control and no time-outs (a read takes what is waiting).
  Serial();
  ~Serial();  // closes the port as close() does
  Serial(const Serial&) = delete;
  Serial& operator=(const Serial&) = delete;

  // The name is the path of the port's device file. Throws SerialException while the port is
  // open: close it first.
  void setPort(const std::string& port);
  std::string getPort() const;

  // Settings made while the port is closed take effect at the next open; made while it is
  // open, at once. A rate the system does not offer throws std::invalid_argument.
  void setBaudrate(std::uint32_t baudrate);
  void setByteSize(ByteSize byteSize);
  void setParity(Parity parity);
  void setStopBits(StopBits stopBits);
  void setTimeout(const Timeout& timeout);
  std::uint32_t getBaudrate() const;
  Timeout getTimeout() const;

  // Opens the named port exclusively in raw mode with the current settings. Throws
  // SerialException without a port name or when already open, IOException when the system
  // refuses (no such port, no permission, in use by another program or another Serial).
  void open();
  bool isOpen() const;
  // Waits for reads and writes under way to end, then closes; closing a closed port does nothing.
  // The line gets back the settings it had before the open, at once: a close waits neither for
  // the bytes written to leave nor drops them. An open that fails after changing the settings
  // puts them back too.
  void close();

  // Bytes received and not read yet. Throws PortNotOpenedException or IOException (also when
  // the other end hung up).
  std::size_t available();
  // Waits until at least `count` bytes are waiting, `timeoutMs` milliseconds have passed or
  // close() is called, and answers how many are waiting then (fewer than `count` when the time
  // ran out or the port is closing). While some of them have come and others not, it sleeps for
  // the time the missing bytes take on the line at the port's settings instead of looking again
  // at once. Throws as available() does.
  std::size_t waitForBytes(std::size_t count, std::uint32_t timeoutMs);
  // Reads up to `size` bytes within the time-outs and answers how many came. Throws
  // PortNotOpenedException, or IOException when the system fails or the other end hung up.
  std::size_t read(std::uint8_t* buffer, std::size_t size);
  // Writes up to `size` bytes within the time-outs and answers how many went out. Throws as
  // read does.
  std::size_t write(const std::uint8_t* data, std::size_t size);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// The serial ports present on this system: USB and ACM serial devices, and on-board UARTs that
// really exist. Answers the lister set with setPortLister when there is one.
std::vector<PortInfo> list_ports();

// Replaces what list_ports answers (tests stand in ports this way); an empty function brings
// back the system's own list. Answers the lister it replaced.
using PortLister = std::function<std::vector<PortInfo>()>;
PortLister setPortLister(PortLister lister);

}  // namespace serial
