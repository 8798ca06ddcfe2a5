#pragma once
// The 9-byte register frame on the wire, the same layout both ways: byte 0 direction, byte 1
// module, bytes 2-3 address, byte 4 status, bytes 5-8 value, little-endian. A frame is simply
// the next 9 bytes: there is no marker to find the start of one again after a lost byte.

#include <array>
#include <cstddef>
#include <cstdint>

#include "krx520_device_library/Register.h"

namespace KRX520DeviceMain {

constexpr std::size_t kFrameSize = 9;
using FrameBytes = std::array<std::uint8_t, kFrameSize>;

// The request for `reg`: direction from `direction` (not from reg.direction), the low 8 bits
// of the module, the low 16 bits of the address, status 0, all 32 bits of the value.
FrameBytes encodeRequest(CommunicationDirection direction,
                         const krx520_device_library::Register& reg);

// A received frame taken apart; module and address are zero-extended, status is signed.
krx520_device_library::Register decodeFrame(const std::uint8_t* bytes);

}  // namespace KRX520DeviceMain
