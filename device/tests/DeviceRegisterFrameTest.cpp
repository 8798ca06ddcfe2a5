// The 9-byte register frame, byte by byte: each expected frame is written out by hand from the
// wire layout (direction, module, address little-endian, status, value little-endian).

#include <gtest/gtest.h>

#include <vector>

#include "RegisterFrame.h"
#include "krx520_device_library/Register.h"

namespace {

using krx520_device_library::Register;
using KRX520DeviceMain::decodeFrame;
using KRX520DeviceMain::encodeRequest;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const KRX520DeviceMain::FrameBytes& frame) {
  return Bytes(frame.begin(), frame.end());
}

TEST(RegisterFrame, RegisterDefaultsAndConstructors) {
  const Register none;
  EXPECT_EQ(DIRECTION_READ, none.direction);
  EXPECT_EQ(0u, none.module);
  EXPECT_EQ(0, none.status);
  EXPECT_EQ(0u, none.address);
  EXPECT_EQ(0u, none.value);
  const Register read(7, 8, 9);
  EXPECT_EQ(DIRECTION_READ, read.direction);
  EXPECT_EQ(7u, read.module);
  EXPECT_EQ(8u, read.address);
  EXPECT_EQ(9u, read.value);
  const Register write(DIRECTION_WRITE, 1, 2, 3);
  EXPECT_EQ(DIRECTION_WRITE, write.direction);
  EXPECT_EQ(0, write.status);
  EXPECT_EQ(114, DIRECTION_READ);
  EXPECT_EQ(119, DIRECTION_WRITE);
}

TEST(RegisterFrame, RequestLayout) {
  struct Case {
    CommunicationDirection direction;
    Register reg;
    Bytes frame;
  };
  Register withStatus(DIRECTION_READ, 1, 9, 0);
  withStatus.status = -1;
  const Case cases[] = {
      // The direction comes from the argument, not from the register.
      {DIRECTION_READ,
       Register(DIRECTION_WRITE, 1, 9, 0),
       {0x72, 0x01, 0x09, 0x00, 0x00, 0, 0, 0, 0}},
      {DIRECTION_WRITE,
       Register(1, 0x1234, 0x89ABCDEF),
       {0x77, 0x01, 0x34, 0x12, 0x00, 0xEF, 0xCD, 0xAB, 0x89}},
      // Only the low 8 bits of the module and the low 16 of the address travel.
      {DIRECTION_READ, Register(0x1A5, 0x12345, 1), {0x72, 0xA5, 0x45, 0x23, 0x00, 1, 0, 0, 0}},
      // A request always carries status 0.
      {DIRECTION_READ, withStatus, {0x72, 0x01, 0x09, 0x00, 0x00, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reg.address);
    EXPECT_EQ(c.frame, bytesOf(encodeRequest(c.direction, c.reg)));
  }
}

TEST(RegisterFrame, ReplyTakenApart) {
  const Bytes bytes = {0x77, 0xFE, 0xCD, 0xAB, 0x80, 0x78, 0x56, 0x34, 0x92};
  const Register reg = decodeFrame(bytes.data());
  EXPECT_EQ(DIRECTION_WRITE, reg.direction);
  EXPECT_EQ(0xFEu, reg.module) << "zero-extended";
  EXPECT_EQ(0xABCDu, reg.address) << "zero-extended";
  EXPECT_EQ(-128, reg.status) << "signed";
  EXPECT_EQ(0x92345678u, reg.value);

  const Bytes other = {0x41, 0x00, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF};
  const Register odd = decodeFrame(other.data());
  EXPECT_EQ(0x41, static_cast<int>(odd.direction)) << "a direction byte is kept as it came";
  EXPECT_EQ(127, odd.status);
  EXPECT_EQ(0xFFFFFFFFu, odd.value);
}

}  // namespace
