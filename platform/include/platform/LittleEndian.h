#pragma once
// Fixed-width little-endian numbers in a byte buffer, independent of the host's byte order:
// every binary layout of the kit (device frames and EEPROM images, the database file, the
// project file) is little-endian whatever machine writes or reads it. Signed numbers are two's
// complement.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace krx_platform {

// Writes into a buffer that the caller has sized for the whole layout beforehand.
class LittleEndianWriter {
 public:
  explicit LittleEndianWriter(unsigned char* out) : out_(out) {}

  void u8(std::uint8_t value) { *out_++ = value; }
  void u16(std::uint16_t value) {
    u8(static_cast<std::uint8_t>(value));
    u8(static_cast<std::uint8_t>(value >> 8));
  }
  void u32(std::uint32_t value) {
    u16(static_cast<std::uint16_t>(value));
    u16(static_cast<std::uint16_t>(value >> 16));
  }
  void i8(std::int8_t value) { u8(static_cast<std::uint8_t>(value)); }
  void i16(std::int16_t value) { u16(static_cast<std::uint16_t>(value)); }
  void i32(std::int32_t value) { u32(static_cast<std::uint32_t>(value)); }
  void bytes(const void* data, std::size_t size) {
    std::memcpy(out_, data, size);
    out_ += size;
  }
  void zeros(std::size_t size) {
    std::memset(out_, 0, size);
    out_ += size;
  }

 private:
  unsigned char* out_;
};

// Reads from a buffer that the caller has checked to hold the whole layout.
class LittleEndianReader {
 public:
  explicit LittleEndianReader(const unsigned char* in) : in_(in) {}

  std::uint8_t u8() { return *in_++; }
  std::uint16_t u16() {
    const std::uint16_t low = u8();
    return static_cast<std::uint16_t>(low | (u8() << 8));
  }
  std::uint32_t u32() {
    const std::uint32_t low = u16();
    return low | (static_cast<std::uint32_t>(u16()) << 16);
  }
  std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  // The next `size` bytes, which stay in the caller's buffer.
  const unsigned char* take(std::size_t size) {
    const unsigned char* at = in_;
    in_ += size;
    return at;
  }
  void skip(std::size_t size) { in_ += size; }

 private:
  const unsigned char* in_;
};

}  // namespace krx_platform
