#include "RegisterFrame.h"

namespace KRX520DeviceMain {

using krx520_device_library::Register;

namespace {

void putLittleEndian(std::uint8_t* out, std::uint32_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t getLittleEndian(const std::uint8_t* in, std::size_t bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  return value;
}

// The status byte as the two's complement number it is.
std::int8_t signedByte(std::uint8_t byte) {
  return static_cast<std::int8_t>(byte <= 0x7F ? byte : byte - 0x100);
}

}  // namespace

FrameBytes encodeRequest(CommunicationDirection direction, const Register& reg) {
  FrameBytes frame{};
  frame[0] = static_cast<std::uint8_t>(direction);
  frame[1] = static_cast<std::uint8_t>(reg.module);
  putLittleEndian(&frame[2], reg.address, 2);
  frame[4] = 0;
  putLittleEndian(&frame[5], reg.value, 4);
  return frame;
}

Register decodeFrame(const std::uint8_t* bytes) {
  Register reg(static_cast<CommunicationDirection>(bytes[0]), bytes[1],
               getLittleEndian(&bytes[2], 2), getLittleEndian(&bytes[5], 4));
  reg.status = signedByte(bytes[4]);
  return reg;
}

}  // namespace KRX520DeviceMain
