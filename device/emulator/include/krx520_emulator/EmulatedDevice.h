#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "krx520_emulator/Fault.h"
#include "krx520_emulator/Frame.h"
#include "krx520_emulator/RegisterMap.h"

namespace krx520_emulator {

// A KRX52x device on a pseudo-terminal, for tests of the host side without hardware: the
// host opens portName() as its serial port; the device answers on the other end in a thread
// of its own, as RegisterMap.h describes, and logs every request it takes in.
//
// The device reads 9-byte request frames back to back and answers each in order. Answers,
// page bytes and button frames leave in the order they were made, none before its time.
// After a page-write go-ahead the next "page size" bytes from the host are the page, however
// long they take. Every operation may be called from any thread while the device runs.
class EmulatedDevice {
 public:
  struct Sample {
    std::int32_t channel1;
    std::int32_t channel2;
    std::int32_t channel3;
  };

  // A request as the device took it in; a page write carries the page bytes that followed it.
  struct Request {
    Frame frame;
    std::vector<std::uint8_t> pageBytes;
    std::chrono::steady_clock::time_point received;
  };

  // Opens the pseudo-terminal and starts the device: firmware 2.0.0.0, identification value
  // kIdentificationValue, serial number 520001, 25.0 degrees, page size 16, erased EEPROM.
  // Throws std::system_error when the system gives no pseudo-terminal or thread.
  EmulatedDevice();
  // Stops the device and closes its end.
  ~EmulatedDevice();
  EmulatedDevice(const EmulatedDevice&) = delete;
  EmulatedDevice& operator=(const EmulatedDevice&) = delete;

  // The path of the host's end, e.g. /dev/pts/7.
  const std::string& portName() const;
  // Ends the device's thread; the line stays open but nothing answers. Call from one thread.
  void stop();

  // The device's state.
  void setFirmwareVersion(unsigned majorNumber, unsigned minorNumber, unsigned build = 0,
                          unsigned revision = 0);
  void setIdentificationValue(std::uint32_t value);
  void setSerialNumber(std::uint32_t serialNumber);
  // Kept floored to a sixteenth of a degree; std::invalid_argument beyond +/-100000 degrees.
  void setTemperature(double celsius);
  // Bytes per page move (control register 40); std::invalid_argument above the EEPROM size.
  void setPageSize(unsigned bytes);
  // Fills sample module 3, 5, 35, 51 or 67 from its first sample and sets the sample count
  // (control register 10) to their number; std::out_of_range for more than 256.
  void setSamples(unsigned module, const std::vector<Sample>& samples);
  // Any register of the map, read-only ones included (module 160: an EEPROM byte);
  // std::out_of_range for one outside it.
  void setRegister(unsigned module, unsigned address, std::uint32_t value);
  std::uint32_t registerValue(unsigned module, unsigned address) const;
  void setEeprom(unsigned address, const std::vector<std::uint8_t>& bytes);
  std::vector<std::uint8_t> eeprom(unsigned address, unsigned count) const;
  // Makes the device refuse every request to this register (module 29: every page at this
  // address) with `status`; 0 ends the refusal.
  void setStatus(unsigned module, unsigned address, std::int8_t status);

  // Button frames: button `button` goes to `value` (0 down, 1 up) `after` the time of the
  // previously scheduled button frame, or `after` now when none is waiting.
  void scheduleButton(unsigned button, unsigned value, std::chrono::milliseconds after);

  // Misbehaviour.
  void injectFault(const Fault& fault);
  void clearFaults();
  // Every byte takes the time it takes on the line at 115200 baud, both ways: the device sends
  // each byte one byte time after the one before it, and takes in a request no sooner than its
  // bytes would have come in since the host wrote them.
  void setWirePacing(bool paced);
  // Drops the line now: the host's reads and writes on its end fail from then on.
  void hangUp();

  // The requests taken in so far, oldest first.
  std::vector<Request> requests() const;
  // Waits until at least `count` requests have come in; false when `timeout` ran out first.
  bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
  void clearRequests();

 private:
  class Device;
  std::unique_ptr<Device> device_;
};

}  // namespace krx520_emulator
