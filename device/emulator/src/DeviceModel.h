#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "krx520_emulator/Frame.h"
#include "krx520_emulator/RegisterMap.h"

namespace krx520_emulator {

// The device's registers, EEPROM and firmware rules, without any line: it turns one request
// frame into what the device sends back (see RegisterMap.h). Not thread-safe; its owner locks.
class DeviceModel {
 public:
  // What the device does with one request.
  struct Answer {
    Frame reply;
    std::vector<std::uint8_t> pageBytes;  // raw bytes that follow the reply (page reads)
    bool takesPage = false;               // a page write: the device now takes pageSize() bytes
  };

  DeviceModel();

  Answer answer(const Frame& request);
  // The confirmation of the page write `request`, once its raw bytes have all come in.
  Frame confirmPage(const Frame& request, const std::vector<std::uint8_t>& bytes);
  unsigned pageSize() const;

  void setFirmwareVersion(unsigned majorNumber, unsigned minorNumber, unsigned build,
                          unsigned revision);
  void setTemperatureSixteenths(std::int32_t sixteenths);
  static bool isSampleModule(unsigned module);
  void setSample(unsigned module, unsigned index, std::int32_t channel1, std::int32_t channel2,
                 std::int32_t channel3);
  // Any register of the map, read-only ones included; std::out_of_range for one outside it.
  void setRegister(unsigned module, unsigned address, std::uint32_t value);
  std::uint32_t registerValue(unsigned module, unsigned address) const;
  void setEeprom(unsigned address, const std::vector<std::uint8_t>& bytes);
  std::vector<std::uint8_t> eeprom(unsigned address, unsigned count) const;
  // A status of 0 takes the register back to answering normally.
  void setStatus(unsigned module, unsigned address, std::int8_t status);

 private:
  struct RegisterSpace {
    std::vector<std::uint32_t> values;
    bool writable;
  };

  bool firmwareAtLeast(unsigned majorNumber, unsigned minorNumber) const;
  bool exists(unsigned module, unsigned address) const;
  bool writableFromLine(unsigned module, unsigned address) const;
  bool pageFits(unsigned address) const;
  std::int8_t demandedStatus(unsigned module, unsigned address) const;
  std::uint32_t& cell(unsigned module, unsigned address);
  std::uint32_t cell(unsigned module, unsigned address) const;
  Answer pageAnswer(const Frame& request);

  std::map<unsigned, RegisterSpace> spaces_;
  std::array<std::uint8_t, kEepromSize> eeprom_;
  std::map<std::pair<unsigned, unsigned>, std::int8_t> statuses_;
};

}  // namespace krx520_emulator
