// EEPROM page moves through module 29, written by hand to the host's end. Page bytes are
// hand-made patterns (0x00, 0x01, ... or 0xA0, 0xA1, ...), so any shift or loss shows.

#include <gtest/gtest.h>

#include <numeric>

#include "HostEnd.h"
#include "krx520_emulator/EmulatedDevice.h"

namespace krx520_emulator_test {
namespace {

using krx520_emulator::EmulatedDevice;

// Bytes first, first + 1, … of the given size, wrapping past 0xFF through uint8_t; pattern(64,
// 0x00) is 0x00..0x3F.
Bytes pattern(std::size_t size, std::uint8_t first) {
  Bytes bytes(size);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

TEST(EepromPages, PageReadSendsTheReplyThenThePageBytes) {
  for (unsigned size : {16u, 32u}) {
    SCOPED_TRACE("page size " + std::to_string(size));
    EmulatedDevice device;
    device.setPageSize(size);
    // The EEPROM holds 0x00..0x3F from 0x1E0, so the page read at 0x1F0 (address bytes F0 01)
    // starts at byte 0x1F0 − 0x1E0 = 0x10.
    device.setEeprom(0x1E0, pattern(64, 0x00));
    HostEnd host(device.portName());
    host.send({0x72, 0x1D, 0xF0, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
    // The reply repeats the request with status 0 and value 0, then exactly `size` page bytes; the
    // quiet check shows that nothing follows.
    const Bytes expected =
        concatBytes({0x72, 0x1D, 0xF0, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, pattern(size, 0x10));
    EXPECT_EQ(host.receive(expected.size()), expected);
    EXPECT_TRUE(host.quietFor(20ms));
  }
}

TEST(EepromPages, PageWriteGoesAheadTakesTheBytesAndConfirms) {
  EmulatedDevice device;
  HostEnd host(device.portName());
  // A page write at 0x100 (address bytes 00 01); the first reply is the go-ahead, with the same
  // bytes as the final confirmation.
  host.send({0x77, 0x1D, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
  EXPECT_EQ(host.receive(9), (Bytes{0x77, 0x1D, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_TRUE(host.quietFor(50ms)) << "confirmed before the page came";

  // The page may come in pieces; the device waits for all of it.
  const Bytes page = pattern(16, 0xA0);
  // Five bytes, then the other eleven: the confirmation must wait for the 16th byte.
  host.send(Bytes(page.begin(), page.begin() + 5));
  EXPECT_TRUE(host.quietFor(50ms));
  host.send(Bytes(page.begin() + 5, page.end()));
  EXPECT_EQ(host.receive(9), (Bytes{0x77, 0x1D, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(device.eeprom(0x100, 16), page);
  // The byte after the page still reads 0xFF, as untouched bytes do, so the write stopped after 16
  // bytes.
  EXPECT_EQ(device.eeprom(0x110, 1), Bytes{0xFF});

  const auto log = device.requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].frame.module, 29);
  EXPECT_EQ(log[0].pageBytes, page);

  // The next frame after the page is a request again.
  host.send({0x72, 0xA0, 0x0F, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
  // A byte read of module 160 at 0x10F answers 0xAF, the 16th byte of the 0xA0.. pattern written
  // at 0x100. So the page landed at the module-29 address, and its bytes were not parsed as a
  // frame.
  EXPECT_EQ(host.receive(9), (Bytes{0x72, 0xA0, 0x0F, 0x01, 0x00, 0xAF, 0x00, 0x00, 0x00}));
}

TEST(EepromPages, RefusedPagesStillMoveTheirBytes) {
  struct Case {
    const char* what;
    unsigned majorNumber, minorNumber;
    std::uint16_t address;
    std::int8_t demanded;
    std::uint8_t status;
  };
  // Each refusal shows only in the status byte, the fifth, of the read reply and of the final
  // confirmation. The read still sends 16 zero bytes and the write still takes 16 bytes, so the
  // host's framing stays in step. 0x0FF8 plus 16 ends at 0x1008.
  const Case cases[] = {
      {"firmware 1.1 has no page moves", 1, 1, 0x100, 0, 0x01},
      {"a page that would end beyond the EEPROM", 2, 0, 0x0FF8, 0, 0x01},
      {"a demanded status", 2, 0, 0x100, 5, 0x05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmulatedDevice device;
    device.setFirmwareVersion(c.majorNumber, c.minorNumber);
    device.setStatus(29, c.address, c.demanded);
    // A snapshot of 0x0F00..0x0FFF, the range a page at 0x0FF8 would start in, to show that
    // refused writes change nothing there.
    const Bytes before = device.eeprom(0x0F00, 0x100);
    const auto low = static_cast<std::uint8_t>(c.address & 0xFF);
    const auto high = static_cast<std::uint8_t>(c.address >> 8);
    HostEnd host(device.portName());

    host.send({0x72, 0x1D, low, high, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(host.receive(25),
              concatBytes({0x72, 0x1D, low, high, c.status, 0x00, 0x00, 0x00, 0x00}, Bytes(16, 0)));

    host.send({0x77, 0x1D, low, high, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(host.receive(9), (Bytes{0x77, 0x1D, low, high, 0x00, 0x00, 0x00, 0x00, 0x00}));
    host.send(pattern(16, 0x30));
    EXPECT_EQ(host.receive(9), (Bytes{0x77, 0x1D, low, high, c.status, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(device.eeprom(0x0F00, 0x100), before);
    EXPECT_EQ(device.eeprom(0x100, 16), Bytes(16, 0xFF));
  }
}

TEST(EepromPages, PageBytesWrittenByPageReadBackByByte) {
  EmulatedDevice device;
  device.setPageSize(32);
  HostEnd host(device.portName());
  host.send({0x77, 0x1D, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  ASSERT_EQ(host.receive(9).size(), 9u);
  host.send(pattern(32, 0x40));
  ASSERT_EQ(host.receive(9).size(), 9u);
  // With 32-byte pages the write at 0x20 fills 0x20..0x3F with 0x40..0x5F, so a byte read at 0x3F
  // answers 0x5F.
  host.send({0x72, 0xA0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  EXPECT_EQ(host.receive(9), (Bytes{0x72, 0xA0, 0x3F, 0x00, 0x00, 0x5F, 0x00, 0x00, 0x00}));
}

}  // namespace
}  // namespace krx520_emulator_test
