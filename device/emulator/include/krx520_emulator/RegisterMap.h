#pragma once

#include <cstdint>

// What the emulated KRX52x device holds and answers. Every request gets one reply frame that
// echoes the request's direction byte, module and address; the value is the register's value
// (after the write, for a write); the status is 0, or one of the codes below when the device
// refuses. A refused write changes nothing.
//
// module 1, control registers 0-255, 32 bits each, readable and writable unless noted:
//     5   temperature data word (sixteenths of a degree in bits 3-15), read-only;
//         only firmware of major version 0 or 1 has it
//     8   firmware version, bytes lowest first: major, minor, build, revision; read-only
//     9   identification value (kIdentificationValue), read-only
//     10  sample count of the sample modules, read-only
//     13  serial number, read-only
//     21  temperature in sixteenths of a degree, signed, read-only
//     40  EEPROM page size in bytes (16 unless set), read-only
//     others (1, 2, 4, 6, 12, 14, 20, 22, 24-31, 35, ...) hold what is written, 0 at first
// modules 3, 5: sample buffers, channel-major, read-only: addresses 0-255 channel 1,
//     256-511 channel 3, 512-767 channel 2 of samples 0-255
// modules 35, 51, 67: sample buffers, interleaved, read-only: sample i at 3i, 3i+1, 3i+2
// calibration modules, signed 32 bits, readable and writable, 0 at first:
//     7 (0-29), 9 (0-2), 11 (0-2), 13 (0-2), 15 (0), 17 (0), 19 (0-2), 21 (0-2),
//     23 (0, the scale, 1000000 at first), 25 (0-2)
// module 83, address 0: temperature in sixteenths of a degree, signed, read-only; only
//     firmware of major version 2 or more has it
// modules 193 (0-2, readable and writable) and 195 (0, read-only)
// module 160: EEPROM byte access, address = byte 0-4095, value = the byte (a write keeps
//     the low 8 bits); bytes above 255 need firmware 1.2 or later. The EEPROM is 4096 bytes,
//     0xFF at first.
// module 29: EEPROM page moves of "page size" bytes from the byte address given.
//     Read ('r'): the reply frame, then the page's raw bytes.
//     Write (any other direction byte): a go-ahead frame; the device then takes the page's
//     raw bytes and answers a confirmation frame (module 29, value 0). Pages need firmware
//     1.2 or later and must end inside the EEPROM. The bytes move even when the device
//     refuses, so that the stream stays in step: a refused read sends "page size" bytes of
//     0 after its refusing reply; a refused write takes the bytes, keeps nothing and carries
//     the refusal in its confirmation.
// module 33: button frames, sent unsolicited by the device (direction 'w', address = button,
//     value 0 when it went down, 1 when it went up); the device answers no request to it.
namespace krx520_emulator {

constexpr std::uint8_t kControlModule = 1;
constexpr std::uint8_t kPageModule = 29;
constexpr std::uint8_t kButtonModule = 33;
constexpr std::uint8_t kTemperatureModule = 83;
constexpr std::uint8_t kEepromByteModule = 160;

constexpr std::uint16_t kTemperatureWordRegister = 5;
constexpr std::uint16_t kFirmwareVersionRegister = 8;
constexpr std::uint16_t kIdentificationRegister = 9;
constexpr std::uint16_t kSampleCountRegister = 10;
constexpr std::uint16_t kSerialNumberRegister = 13;
constexpr std::uint16_t kTemperatureCountRegister = 21;
constexpr std::uint16_t kPageSizeRegister = 40;

// The value a device of this family answers in control register 9; its bytes on the wire,
// lowest first, spell "KX52".
constexpr std::uint32_t kIdentificationValue = 0x3235584Bu;

constexpr unsigned kEepromSize = 4096;
constexpr unsigned kSampleCapacity = 256;

// Status codes of refused requests.
constexpr std::int8_t kStatusUnknownRegister = 0x01;  // no such module or address on this firmware
constexpr std::int8_t kStatusReadOnly = 0x02;         // a write to a read-only register
constexpr std::int8_t kStatusBadDirection = 0x03;     // direction byte neither 'r' nor 'w'

}  // namespace krx520_emulator
