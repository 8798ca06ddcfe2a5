#pragma once

#include <array>
#include <cstdint>

namespace krx520_emulator {

// One 9-byte register frame as it travels in either direction: direction byte, module,
// 16-bit address, status, 32-bit value, little-endian, with no marker and no checksum.
struct Frame {
  static constexpr std::size_t kSize = 9;
  static constexpr std::uint8_t kRead = 0x72;   // 'r'
  static constexpr std::uint8_t kWrite = 0x77;  // 'w'

  std::uint8_t direction = kRead;
  std::uint8_t module = 0;
  std::uint16_t address = 0;
  std::int8_t status = 0;
  std::uint32_t value = 0;

  static Frame fromBytes(const std::uint8_t* bytes);
  std::array<std::uint8_t, kSize> toBytes() const;

  bool operator==(const Frame& other) const;
  bool operator!=(const Frame& other) const { return !(*this == other); }
};

}  // namespace krx520_emulator
