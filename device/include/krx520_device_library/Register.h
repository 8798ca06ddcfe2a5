#pragma once
// One device register and one EEPROM page, the values of the raw register and page operations.
// Every operation of the device library is made of register frames: a request of 9 bytes sent
// to the device and a reply of 9 bytes coming back, laid out as below.

#include <cstddef>
#include <cstdint>

#include "krx520_device_library/KRX520DeviceExport.h"

// Byte 0 of every frame: whether the register is read or written.
enum CommunicationDirection : std::int32_t {
  DIRECTION_READ = 114,   // 'r'
  DIRECTION_WRITE = 119,  // 'w'
};

namespace krx520_device_library {

// A register of one device module. On the wire (both ways, little-endian, no marker, no
// checksum): byte 0 direction, byte 1 the low 8 bits of module, bytes 2-3 the low 16 bits of
// address, byte 4 status, bytes 5-8 value.
class KRX520_DEVICE_EXPORT Register {
 public:
  Register();
  // A read of `address` in `module`, status 0.
  Register(unsigned module, unsigned address, unsigned value);
  Register(CommunicationDirection direction, unsigned module, unsigned address, unsigned value);
  Register(const Register&) = default;
  Register& operator=(const Register&) = default;
  Register& operator=(Register&&) = default;

  CommunicationDirection direction;
  std::uint32_t module;
  // 0 in requests; in a reply 0 is success and anything else an error of the firmware.
  std::int8_t status;
  std::uint32_t address;
  std::uint32_t value;
};

static_assert(sizeof(CommunicationDirection) == 4, "the direction is a 32-bit enumeration");
static_assert(offsetof(Register, direction) == 0 && offsetof(Register, module) == 4 &&
                  offsetof(Register, status) == 8 && offsetof(Register, address) == 12 &&
                  offsetof(Register, value) == 16 && sizeof(Register) == 20,
              "Register field order is part of the interface");

// One EEPROM page of a page transfer: its byte address (a multiple of 16) and its bytes, of
// which the first "EEPROM block size" bytes (16 or 32) move.
struct EEPROMBlock {
  std::int32_t address;
  std::uint8_t data[32];
};

static_assert(offsetof(EEPROMBlock, address) == 0 && offsetof(EEPROMBlock, data) == 4 &&
                  sizeof(EEPROMBlock) == 36,
              "EEPROMBlock field order is part of the interface");

}  // namespace krx520_device_library
