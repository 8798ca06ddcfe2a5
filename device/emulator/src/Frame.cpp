/*
 * Converts a request or reply between its fields and a fixed nine-byte frame. The layout is
 * direction, module, a little-endian 16-bit address, a signed status byte, then a little-endian
 * 32-bit value. fromBytes reads exactly Frame::kSize bytes from its pointer.
 */
#include "krx520_emulator/Frame.h"

namespace krx520_emulator {

Frame Frame::fromBytes(const std::uint8_t* bytes) {
  Frame frame;
  frame.direction = bytes[0];
  frame.module = bytes[1];
  // Low byte first: the bytes 0x34 and 0x12 give address 0x1234.
  frame.address = static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8));
  frame.status = static_cast<std::int8_t>(bytes[4]);
  frame.value = static_cast<std::uint32_t>(bytes[5]) | (static_cast<std::uint32_t>(bytes[6]) << 8) |
                (static_cast<std::uint32_t>(bytes[7]) << 16) |
                (static_cast<std::uint32_t>(bytes[8]) << 24);
  return frame;
}

std::array<std::uint8_t, Frame::kSize> Frame::toBytes() const {
  return {direction,
          module,
          static_cast<std::uint8_t>(address & 0xFF),
          static_cast<std::uint8_t>(address >> 8),
          static_cast<std::uint8_t>(status),
          static_cast<std::uint8_t>(value & 0xFF),
          static_cast<std::uint8_t>((value >> 8) & 0xFF),
          static_cast<std::uint8_t>((value >> 16) & 0xFF),
          static_cast<std::uint8_t>(value >> 24)};
}

bool Frame::operator==(const Frame& other) const {
  return direction == other.direction && module == other.module && address == other.address &&
         status == other.status && value == other.value;
}

}  // namespace krx520_emulator
