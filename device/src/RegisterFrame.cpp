/*
 * Packs a register request into the 9-byte frame and unpacks a received frame, writing and reading
 * each field in order through the little-endian writer and reader.
 */
#include "RegisterFrame.h"

#include "platform/LittleEndian.h"

namespace KRX520DeviceMain {

using krx520_device_library::Register;

FrameBytes encodeRequest(CommunicationDirection direction, const Register& reg) {
  FrameBytes frame{};
  krx_platform::LittleEndianWriter out(frame.data());
  out.u8(static_cast<std::uint8_t>(direction));
  out.u8(static_cast<std::uint8_t>(reg.module));
  out.u16(static_cast<std::uint16_t>(reg.address));
  // A request's status byte is always 0.
  out.u8(0);
  out.u32(reg.value);
  return frame;
}

Register decodeFrame(const std::uint8_t* bytes) {
  krx_platform::LittleEndianReader in(bytes);
  const auto direction = static_cast<CommunicationDirection>(in.u8());
  const std::uint32_t module = in.u8();
  const std::uint32_t address = in.u16();
  const std::int8_t status = in.i8();
  Register reg(direction, module, address, in.u32());
  // Status is set after construction because the constructor always zeroes it.
  reg.status = status;
  return reg;
}

}  // namespace KRX520DeviceMain
