// EEPROM page transfers of the device object against the emulated device: the raw page bytes
// after the frame both ways, the bulk transfers made of pages, and the ways a page fails.

#include <functional>
#include <numeric>
#include <vector>

#include "krx_testing/krx520_device_library/DeviceTestSupport.h"

namespace krx520_device_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pattern(std::size_t size, std::uint8_t first) {
  Bytes bytes(size);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

EEPROMBlock blockOf(int address, const Bytes& bytes) {
  EEPROMBlock block{};
  block.address = address;
  std::copy(bytes.begin(), bytes.end(), block.data);
  return block;
}

// Whether the device was asked nothing but its firmware version (control register 8), once.
bool onlyTheFirmwareVersionWasAsked(const EmulatedDevice& emulator) {
  const auto requests = emulator.requests();
  return requests.size() == 1 && requests[0].frame.module == 1 && requests[0].frame.address == 8;
}

class EepromPage : public DeviceOnEmulator, public ::testing::WithParamInterface<int> {};

TEST_P(EepromPage, PagesMoveBothWays) {
  const int blockSize = GetParam();
  connect(blockSize);
  const Bytes stored = pattern(blockSize, 0x40);
  emulator.setEeprom(0x1F0, stored);
  // An address inside the page reads the whole page and answers the page's address.
  const EEPROMBlock read = device->readEEPROMBlock(0x1F7, 1000);
  EXPECT_EQ(0x1F0, read.address);
  EXPECT_EQ(stored, Bytes(read.data, read.data + blockSize));
  EXPECT_EQ(0x1F0, emulator.requests().back().frame.address);

  const Bytes written = pattern(blockSize, 0x90);
  const EEPROMBlock block = blockOf(0x20B, written);
  EXPECT_TRUE(device->writeEEPROMBlock(&block, 1000));
  EXPECT_EQ(written, emulator.eeprom(0x200, blockSize));
  EXPECT_EQ(written, emulator.requests().back().pageBytes);
  EXPECT_EQ(0x200, emulator.requests().back().frame.address);

  // Bulk transfers: four pages each, every one confirmed.
  const Bytes bulk = pattern(4 * blockSize, 3);
  EXPECT_TRUE(device->writeEEPROM(bulk.data(), bulk.size(), 0x300));
  EXPECT_EQ(bulk, emulator.eeprom(0x300, bulk.size()));
  Bytes back(bulk.size());
  device->readEEPROM(back.data(), back.size(), 0x300);
  EXPECT_EQ(bulk, back);
  EXPECT_EQ(1u + 2u + 8u, emulator.requests().size()) << "the firmware version is read once";
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, EepromPage, ::testing::Values(16, 32));

class EepromTransfer : public DeviceOnEmulator {};

TEST_F(EepromTransfer, ConfirmationValueOtherThan0AnswersFalseAndStopsTheBulkWrite) {
  connect();
  const EEPROMBlock block = blockOf(0x100, pattern(16, 1));
  emulator.injectFault(Fault::pageConfirmationValue(5));
  EXPECT_FALSE(device->writeEEPROMBlock(&block, 1000));

  emulator.clearRequests();
  emulator.injectFault(Fault::pageConfirmationValue(5).on(29, 0x110));
  const Bytes bulk = pattern(48, 0);
  EXPECT_FALSE(device->writeEEPROM(bulk.data(), bulk.size(), 0x100));
  EXPECT_EQ(2u, emulator.requests().size()) << "the third page is not sent";
}

TEST_F(EepromTransfer, AMissingConfirmationEnds) {
  connect();
  const EEPROMBlock block = blockOf(0x100, pattern(16, 1));
  emulator.injectFault(Fault::noPageConfirmation());
  auto start = Clock::now();
  EXPECT_EQ(6, codeOf([&] { device->writeEEPROMBlock(&block, 300); }));
  EXPECT_GE(millisecondsSince(start), 300);
  EXPECT_LT(millisecondsSince(start), 10000);

  // A bulk write gives each page 5 s.
  emulator.injectFault(Fault::noPageConfirmation());
  const Bytes bulk = pattern(32, 0);
  start = Clock::now();
  EXPECT_EQ(6, codeOf([&] { device->writeEEPROM(bulk.data(), bulk.size(), 0x100); }));
  EXPECT_GE(millisecondsSince(start), 5000);
  EXPECT_LT(millisecondsSince(start), 30000);

  // The device took the page's bytes all the same, so the line is still in step.
  EXPECT_TRUE(device->writeEEPROMBlock(&block, 1000));
}

TEST_F(EepromTransfer, SplitFramesAndALateConfirmationWithinItsLooks) {
  connect(32);
  emulator.setEeprom(0x40, pattern(32, 7));
  emulator.injectFault(Fault::splitReply(5, 40ms).on(29));
  const EEPROMBlock read = device->readEEPROMBlock(0x40, 1000);
  EXPECT_EQ(pattern(32, 7), Bytes(read.data, read.data + 32));
  const EEPROMBlock block = blockOf(0x80, pattern(32, 9));
  emulator.injectFault(Fault::latePageConfirmation(30ms));
  EXPECT_TRUE(device->writeEEPROMBlock(&block, 1000));
  EXPECT_EQ(pattern(32, 9), emulator.eeprom(0x80, 32));
}

// A confirmation that comes after the looks for it is no go-ahead: no page is sent again (the
// device would take its bytes for requests), and the page write still waiting takes it.
TEST_F(EepromTransfer, AConfirmationPastItsLooksIsTheReplyNotAGoAhead) {
  connect();
  const EEPROMBlock block = blockOf(0x100, pattern(16, 1));
  emulator.injectFault(Fault::latePageConfirmation(300ms));
  EXPECT_TRUE(device->writeEEPROMBlock(&block, 3000));
  emulator.setRegister(1, 20, 7);
  EXPECT_EQ(7, device->readRegister(Register(1, 20, 0), 1000));
  const auto log = emulator.requests();
  ASSERT_EQ(3u, log.size()) << "firmware version, page write, register read: nothing else";
  EXPECT_EQ(20, log[2].frame.address);
}

// A page write the device never answered leaves no go-ahead due once the next request is out:
// a later write's late confirmation is still its reply, not a go-ahead to send its page again.
TEST_F(EepromTransfer, AnUnansweredPageWriteLeavesNoGoAheadDue) {
  connect();
  const EEPROMBlock block = blockOf(0x100, pattern(16, 1));
  emulator.injectFault(Fault::noReply().on(29));
  EXPECT_EQ(6, codeOf([&] { device->writeEEPROMBlock(&block, 100); }));
  emulator.setRegister(1, 20, 7);
  EXPECT_EQ(7, device->readRegister(Register(1, 20, 0), 1000));

  emulator.clearRequests();
  emulator.injectFault(Fault::latePageConfirmation(300ms));
  EXPECT_TRUE(device->writeEEPROMBlock(&block, 3000));
  EXPECT_EQ(7, device->readRegister(Register(1, 20, 0), 1000));
  const auto log = emulator.requests();
  ASSERT_EQ(2u, log.size()) << "the page write and the register read: nothing else";
  EXPECT_EQ(pattern(16, 1), log[0].pageBytes);
}

// A button may go down while the device confirms a page: the frame is signalled as ever and
// the confirmation after it is still the page write's reply.
TEST_F(EepromTransfer, AButtonFrameBeforeTheConfirmation) {
  connect();
  const EEPROMBlock block = blockOf(0x100, pattern(16, 1));
  emulator.injectFault(Fault::latePageConfirmation(60ms));
  emulator.scheduleButton(4, 0, 30ms);
  EXPECT_TRUE(device->writeEEPROMBlock(&block, 1000));
  EXPECT_EQ(0, device->waitButtonEvent(4, 0)) << "the button frame was signalled";
}

// The device sends 16 bytes a page while the object expects 32: the page read gives up and its
// transaction ends, and so does a stop of the polling thread while the bytes are awaited.
TEST_F(EepromTransfer, PageBytesThatNeverComeEndThePageRead) {
  connect(32);
  emulator.setPageSize(16);
  const auto start = Clock::now();
  EXPECT_EQ(6, codeOf([&] { device->readEEPROMBlock(0x100, 1000); }));
  EXPECT_LT(millisecondsSince(start), 10000);

  std::thread reader([&] { codeOf([&] { device->readEEPROMBlock(0x100, 60000); }); });
  ASSERT_TRUE(emulator.waitForRequests(3, 3000ms));
  const auto stopped = Clock::now();
  device->stopPollThread();
  reader.join();
  EXPECT_LT(millisecondsSince(stopped), 5000);
}

// One extra byte before a page frame shifts it: the frame taken apart is no page frame (its
// module is the direction byte), so it is handed over as a reply of another module; nothing
// waits for page bytes or sends a page. The line stays out of step, as after any stray byte.
TEST_F(EepromTransfer, AStrayByteBeforeAPageFrame) {
  const EEPROMBlock block = blockOf(0x100, pattern(16, 1));
  const std::function<void(KRX520Device&)> transfers[] = {
      [](KRX520Device& d) { d.readEEPROMBlock(0x100, 1000); },
      [&block](KRX520Device& d) { d.writeEEPROMBlock(&block, 1000); },
  };
  for (const auto& transfer : transfers) {
    EmulatedDevice line;
    KRX520Device object;
    object.port().setPort(line.portName());
    object.port().open();
    object.startPollThread();
    object.getFirmwareVersion();
    line.injectFault(Fault::strayByte(0xAA).on(29));
    EXPECT_EQ(15, codeOf([&] { transfer(object); }));
  }
}

TEST_F(EepromTransfer, ADroppedLineEndsAPageTransfer) {
  connect();
  emulator.injectFault(Fault::hangUp().on(29));
  EXPECT_EQ(6, codeOf([&] { device->readEEPROMBlock(0x100, 300); }));
  EXPECT_THROW(device->readEEPROMBlock(0x100, 300), std::exception);
}

TEST_F(EepromTransfer, BlockSizesOtherThan16Or32AreRefusedBeforeAnyPageIsSent) {
  connect();
  Bytes buffer(64);
  const EEPROMBlock block = blockOf(0x100, pattern(16, 1));
  for (int blockSize : {0, 8, 24, 64, -16}) {
    SCOPED_TRACE(blockSize);
    device->setEEPROMBlockSize(blockSize);
    EXPECT_EQ(0, codeOf([&] { device->readEEPROMBlock(0x100, 1000); }));
    EXPECT_EQ(0, codeOf([&] { device->writeEEPROMBlock(&block, 1000); }));
    EXPECT_EQ(0, codeOf([&] { device->writeEEPROM(buffer.data(), 64, 0x100); }));
    EXPECT_EQ(0, codeOf([&] { device->readEEPROM(buffer.data(), 64, 0x100); }));
  }
  EXPECT_TRUE(onlyTheFirmwareVersionWasAsked(emulator));
}

TEST_F(EepromTransfer, UnalignedOrPartialBulkTransfersAreRefused) {
  connect();
  Bytes buffer(64, 0x11);
  struct Case {
    unsigned size;
    int address;
  };
  // Not a multiple of 16, not whole pages, or nothing at all to write.
  for (const Case c : {Case{16, 0x105}, Case{20, 0x100}, Case{15, 0x100}, Case{20, 0x105}}) {
    SCOPED_TRACE(c.size);
    EXPECT_FALSE(device->writeEEPROM(buffer.data(), c.size, c.address));
    EXPECT_EQ(1, codeOf([&] { device->readEEPROM(buffer.data(), c.size, c.address); }));
  }
  EXPECT_FALSE(device->writeEEPROM(buffer.data(), 0, 0x100));
  EXPECT_FALSE(device->writeEEPROM(nullptr, 16, 0x100));
  EXPECT_EQ(1, codeOf([&] { device->writeEEPROMBlock(nullptr, 1000); }));
  EXPECT_EQ(1, codeOf([&] { device->readEEPROM(nullptr, 16, 0x100); }));
  EXPECT_TRUE(onlyTheFirmwareVersionWasAsked(emulator));
  EXPECT_EQ(Bytes(64, 0xFF), emulator.eeprom(0x100, 64));
}

// The firmware decides first: before 1.2 every transfer is refused with 17 whatever the block
// size, also one that no page moves, and also a bulk transfer that is not whole pages.
TEST_F(EepromTransfer, PagesNeedFirmware1Point2) {
  connect();
  emulator.setFirmwareVersion(1, 1);
  Bytes buffer(64);
  const EEPROMBlock block = blockOf(0x100, pattern(16, 1));
  for (int blockSize : {16, 0, 64}) {
    SCOPED_TRACE(blockSize);
    device->setEEPROMBlockSize(blockSize);
    EXPECT_EQ(17, codeOf([&] { device->readEEPROMBlock(0x100, 1000); }));
    EXPECT_EQ(17, codeOf([&] { device->writeEEPROMBlock(&block, 1000); }));
    EXPECT_EQ(17, codeOf([&] { device->writeEEPROM(buffer.data(), 64, 0x100); }));
    EXPECT_EQ(17, codeOf([&] { device->readEEPROM(buffer.data(), 64, 0x100); }));
    EXPECT_EQ(17, codeOf([&] { device->writeEEPROM(buffer.data(), 20, 0x105); }));
  }
  EXPECT_TRUE(onlyTheFirmwareVersionWasAsked(emulator));
}

}  // namespace
}  // namespace krx520_device_test
