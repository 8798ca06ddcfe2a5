// Register transactions of the device object against the emulated device: the request on the
// wire, the reply handed over by the polling thread, and each way a transaction fails.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "krx_testing/krx520_device_library/DeviceTestSupport.h"
#include "platform/Serial.h"

namespace krx520_device_test {
namespace {

using krx520_emulator::Frame;

class Transaction : public DeviceOnEmulator {};

TEST_F(Transaction, ReadsAndWritesWithTheDirectionOfTheArgument) {
  connect();
  emulator.setRegister(1, 20, 0xFFFFFFFEu);
  // The register's own direction is not what goes out.
  EXPECT_EQ(-2, device->readRegister(Register(DIRECTION_WRITE, 1, 20, 0), 1000));
  EXPECT_EQ(1234, device->transact(DIRECTION_WRITE, Register(DIRECTION_READ, 1, 20, 1234), 1000));
  EXPECT_EQ(1234u, emulator.registerValue(1, 20));
  EXPECT_EQ(0, device->getLastStatus());

  const auto log = emulator.requests();
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ(Frame::kRead, log[0].frame.direction);
  EXPECT_EQ(Frame::kWrite, log[1].frame.direction);
  EXPECT_EQ(1, log[1].frame.module);
  EXPECT_EQ(20, log[1].frame.address);
  EXPECT_EQ(0, log[1].frame.status);
  EXPECT_EQ(1234u, log[1].frame.value);
}

TEST_F(Transaction, FailuresLeaveTheObjectUsable) {
  connect();
  emulator.setRegister(1, 20, 77);

  // A firmware error: status 0x80 in the reply.
  emulator.setStatus(1, 20, static_cast<std::int8_t>(0x80));
  EXPECT_EQ(14, codeOf([&] { device->readRegister(Register(1, 20, 0), 1000); }));
  EXPECT_EQ(-128, device->getLastStatus());
  emulator.setStatus(1, 20, 0);

  // A reply of another module.
  emulator.injectFault(Fault::replyFromModule(5));
  EXPECT_EQ(15, codeOf([&] { device->readRegister(Register(1, 20, 0), 1000); }));

  // A module above 255 travels as its low 8 bits and can't match its reply.
  EXPECT_EQ(15, codeOf([&] { device->readRegister(Register(0x101, 20, 0), 1000); }));
  EXPECT_EQ(1, emulator.requests().back().frame.module);

  // No reply at all.
  emulator.injectFault(Fault::noReply());
  const auto start = Clock::now();
  EXPECT_EQ(6, codeOf([&] { device->readRegister(Register(1, 20, 0), 200); }));
  EXPECT_GE(millisecondsSince(start), 200);

  EXPECT_EQ(77, device->readRegister(Register(1, 20, 0), 1000));
  EXPECT_EQ(0, device->getLastStatus());
}

TEST_F(Transaction, WithoutAnOpenPortCode3AndNothingSent) {
  EXPECT_EQ(3, codeOf([&] { device->readRegister(Register(1, 8, 0), 1000); }));
  EXPECT_TRUE(emulator.requests().empty());
}

// A late reply reaches the object after its transaction gave up; the next request must not take
// it for its own. The late reply is told apart by its status (5), the next one by its value.
TEST_F(Transaction, AReplyWaitingBeforeTheSendIsNotTaken) {
  connect();
  emulator.setRegister(1, 20, 111);
  emulator.setStatus(1, 20, 5);
  emulator.injectFault(Fault::lateReply(300ms));
  EXPECT_EQ(6, codeOf([&] { device->readRegister(Register(1, 20, 0), 50); }));
  ASSERT_TRUE(eventually([&] { return device->getLastStatus() == 5; }));

  emulator.setStatus(1, 20, 0);
  emulator.setRegister(1, 20, 222);
  EXPECT_EQ(222, device->readRegister(Register(1, 20, 0), 1000));
}

// The requests go out, and their replies, which come later, are nobody's: the last one is told
// by its status (4), and the next transaction takes its own reply.
TEST_F(Transaction, TimeOutZeroAlwaysEndsWithCode6) {
  connect();
  emulator.setStatus(1, 20, 3);
  emulator.setStatus(1, 22, 4);
  emulator.setRegister(1, 21, 9);
  EXPECT_EQ(6, codeOf([&] { device->readRegister(Register(1, 20, 0), 0); }));
  EXPECT_EQ(6, codeOf([&] { device->readRegister(Register(1, 22, 0), -1); }));
  ASSERT_TRUE(eventually([&] { return device->getLastStatus() == 4; }));
  EXPECT_EQ(9, device->readRegister(Register(1, 21, 0), 1000));
}

TEST_F(Transaction, EepromBytesAbove255NeedFirmware1Point2) {
  connect();
  emulator.setFirmwareVersion(1, 1);
  emulator.setEeprom(255, {0x5A, 0xA5});
  EXPECT_EQ(0x5A, device->readRegister(Register(160, 255, 0), 1000));
  EXPECT_EQ(1u, emulator.requests().size()) << "byte 255 needs no firmware version";
  EXPECT_EQ(17, codeOf([&] { device->readRegister(Register(160, 256, 0), 1000); }));
  const auto log = emulator.requests();
  ASSERT_EQ(2u, log.size()) << "only the firmware version was asked, byte 256 not";
  EXPECT_EQ(8, log[1].frame.address);

  // The version is kept: on firmware 1.2 the cached 1.1 still refuses, until it is forgotten.
  emulator.setFirmwareVersion(1, 2);
  EXPECT_EQ(17, codeOf([&] { device->readRegister(Register(160, 256, 0), 1000); }));
  device->forgetFirmwareVersion();
  EXPECT_EQ(0xA5, device->readRegister(Register(160, 256, 0), 1000));
}

TEST_F(Transaction, FirmwareVersionIsReadOncePerConnection) {
  connect();
  emulator.setFirmwareVersion(1, 2, 3, 4);
  const huemetry::Version first = device->getFirmwareVersion();
  const huemetry::Version second = device->getFirmwareVersion();
  EXPECT_EQ(1u, second.major);
  EXPECT_EQ(2u, second.minor);
  EXPECT_EQ(3u, second.build);
  EXPECT_EQ(4u, first.revision);
  EXPECT_EQ(1u, emulator.requests().size()) << "the second call sends nothing";
  device->forgetFirmwareVersion();
  device->getFirmwareVersion();
  EXPECT_EQ(2u, emulator.requests().size());
}

// On an open port without a polling thread, and once the thread is stopped, a request would
// leave its reply on the line for the next connection: nothing is sent. The emulated device
// takes requests in order, so the requests it logs are only those made while polled.
TEST_F(Transaction, WithoutThePollingThreadNothingIsSent) {
  emulator.setRegister(1, 20, 5);
  emulator.setRegister(1, 21, 6);
  device->port().setPort(emulator.portName());
  device->port().open();
  EXPECT_EQ(6, codeOf([&] { device->readRegister(Register(1, 20, 0), 60000); }));
  device->startPollThread();
  EXPECT_EQ(6, device->readRegister(Register(1, 21, 0), 1000));
  device->stopPollThread();
  EXPECT_EQ(6, codeOf([&] { device->readRegister(Register(1, 20, 0), 60000); }));
  device->startPollThread();
  EXPECT_EQ(6, device->readRegister(Register(1, 21, 0), 1000));
  const auto log = emulator.requests();
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ(21, log[0].frame.address);
  EXPECT_EQ(21, log[1].frame.address);
}

TEST_F(Transaction, AWaitingTransactionEndsWhenThePollingThreadStops) {
  connect();
  emulator.injectFault(Fault::noReply());
  std::atomic<int> code{-2};
  std::thread caller(
      [&] { code = codeOf([&] { device->readRegister(Register(1, 20, 0), 60000); }); });
  ASSERT_TRUE(emulator.waitForRequests(1, 3000ms));
  const auto start = Clock::now();
  device->stopPollThread();
  caller.join();
  EXPECT_EQ(6, code.load());
  EXPECT_LT(millisecondsSince(start), 5000);
}

// One extra byte shifts every later frame: nothing resynchronises the stream, so each reply
// after it is taken apart from the wrong bytes (here its module is the reply's direction byte).
TEST_F(Transaction, AStrayByteShiftsEveryLaterFrame) {
  connect();
  emulator.injectFault(Fault::strayByte(0xAA));
  EXPECT_EQ(15, codeOf([&] { device->readRegister(Register(1, 20, 0), 1000); }));
  EXPECT_EQ(15, codeOf([&] { device->readRegister(Register(1, 20, 0), 1000); }));
}

TEST_F(Transaction, AReplyInTwoPartsIsOneFrame) {
  connect();
  emulator.setRegister(1, 20, 4321);
  emulator.injectFault(Fault::splitReply(4, 60ms));
  EXPECT_EQ(4321, device->readRegister(Register(1, 20, 0), 1000));
}

TEST_F(Transaction, ADroppedLineIsAnErrorNotAHang) {
  connect();
  emulator.injectFault(Fault::hangUp());
  EXPECT_EQ(6, codeOf([&] { device->readRegister(Register(1, 20, 0), 300); }));
  EXPECT_THROW(device->readRegister(Register(1, 20, 0), 300), serial::IOException);
}

// The processor-time bound below holds in the optimised build: a sanitizer's own work on each
// look of the polling thread swamps what is measured.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The ids of this process's threads.
std::set<std::string> threadIds() {
  std::set<std::string> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    ids.insert(entry.path().filename().string());
  }
  return ids;
}

// The processor time thread `id` of this process has used so far, in microseconds (the first
// field of its schedstat is nanoseconds on the processor); -1 when the system doesn't tell.
long long processorMicroseconds(const std::string& id) {
  std::ifstream in("/proc/self/task/" + id + "/schedstat");
  long long nanoseconds = -1;
  in >> nanoseconds;
  return in ? nanoseconds / 1000 : -1;
}

// Opens `emulator`'s line for `object`; answers the id of the polling thread that it starts.
std::string pollingThreadOf(KRX520Device& object, const EmulatedDevice& emulator) {
  const std::set<std::string> before = threadIds();
  openLine(object, emulator);
  for (const std::string& id : threadIds()) {
    if (before.count(id) == 0) return id;
  }
  return "";
}

// Five bytes of a reply wait for their rest, which comes 3.2 s later: meanwhile the polling
// thread looks once a period, as on an idle line (both measured side by side), and it hands the
// reply over once it is whole.
TEST(PollingThread, PartOfAFrameCostsWhatAnIdleLineCosts) {
  useOwnButtonEvent();
  EmulatedDevice idleEmulator, partEmulator;
  KRX520Device idle, part;
  const std::string idleThread = pollingThreadOf(idle, idleEmulator);
  const std::string partThread = pollingThreadOf(part, partEmulator);
  ASSERT_FALSE(idleThread.empty());
  ASSERT_FALSE(partThread.empty());
  partEmulator.setRegister(1, 20, 4321);
  partEmulator.injectFault(Fault::splitReply(5, 3200ms));

  const auto asked = Clock::now();
  int value = 0;
  std::thread caller([&] { value = part.readRegister(Register(1, 20, 0), 20000); });
  ASSERT_TRUE(eventually([&] { return part.port().available() == 5; }));
  const long long idleBefore = processorMicroseconds(idleThread);
  const long long partBefore = processorMicroseconds(partThread);
  std::this_thread::sleep_for(3s);
  const long long idleCost = processorMicroseconds(idleThread) - idleBefore;
  const long long partCost = processorMicroseconds(partThread) - partBefore;
  caller.join();
  EXPECT_EQ(4321, value);
  EXPECT_LT(millisecondsSince(asked), 3200 + 1000);

  if (kSanitized) return;
  if (idleBefore < 0 || partBefore < 0) GTEST_SKIP() << "no processor time of a thread to read";
  EXPECT_LE(partCost, 3 * idleCost) << "microseconds of the polling threads in 3 s";
}

}  // namespace
}  // namespace krx520_device_test
