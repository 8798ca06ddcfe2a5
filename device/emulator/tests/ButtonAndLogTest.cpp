// Button frames on a schedule, the request log, and starting and stopping the device.

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <thread>

#include "HostEnd.h"
#include "krx520_emulator/EmulatedDevice.h"

namespace krx520_emulator_test {
namespace {

using krx520_emulator::EmulatedDevice;
using krx520_emulator::Frame;
using Clock = std::chrono::steady_clock;

TEST(Buttons, FramesLeaveInOrderNoEarlierThanScheduled) {
  EmulatedDevice device;
  HostEnd host(device.portName());
  const auto start = Clock::now();
  // The check below holds frame i to (i + 1) × 60 ms after start; the third frame, for one, may
  // come no earlier than 180 ms.
  device.scheduleButton(1, 0, 60ms);
  device.scheduleButton(1, 1, 60ms);
  device.scheduleButton(2, 0, 60ms);
  // Button frame: 'w', module 33, address = button, status 0, value 0 down / 1 up.
  const Bytes expected[] = {
      {0x77, 0x21, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
      {0x77, 0x21, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00},
      {0x77, 0x21, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(host.receive(9), expected[i]);
    EXPECT_GE(microsecondsSince(start), us(60ms * (i + 1))) << "frame " << i << " came early";
  }
  // Exactly three frames: a quiet 100 ms after the last shows that no frame was sent twice.
  EXPECT_TRUE(host.quietFor(100ms));
  EXPECT_TRUE(device.requests().empty()) << "button frames are no requests";
}

TEST(Buttons, AButtonFrameDoesNotCutIntoAReply) {
  EmulatedDevice device;
  HostEnd host(device.portName());
  // The version reply pauses 150 ms after its 4th byte, and the button is scheduled with no delay
  // inside that pause. The expected bytes put the 5 remaining reply bytes (00 02 00 00 00) first
  // and the 9-byte button frame after them, so a frame never lands inside a reply.
  device.injectFault(krx520_emulator::Fault::splitReply(4, 150ms));
  host.send({0x72, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  ASSERT_EQ(host.receive(4).size(), 4u);
  device.scheduleButton(3, 0, 0ms);
  const Bytes rest = host.receive(5 + 9);
  EXPECT_EQ(rest, (Bytes{0x00, 0x02, 0x00, 0x00, 0x00, 0x77, 0x21, 0x03, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x00}));
}

TEST(RequestLog, KeepsEveryRequestInOrder) {
  EmulatedDevice device;
  HostEnd host(device.portName());
  host.send({0x72, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  host.send({0x77, 0xA0, 0x34, 0x12, 0x00, 0x78, 0x56, 0x34, 0x12});
  // Fields are little-endian: 34 12 gives address 0x1234, 78 56 34 12 gives value 0x12345678, and
  // module 0xA0 is 160.
  ASSERT_TRUE(device.waitForRequests(2, 3000ms));
  const auto log = device.requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].frame.direction, Frame::kRead);
  EXPECT_EQ(log[0].frame.module, 1);
  EXPECT_EQ(log[0].frame.address, 8);
  EXPECT_EQ(log[1].frame.direction, Frame::kWrite);
  EXPECT_EQ(log[1].frame.module, 160);
  EXPECT_EQ(log[1].frame.address, 0x1234);
  EXPECT_EQ(log[1].frame.value, 0x12345678u);
  EXPECT_LE(log[0].received, log[1].received);

  // Only two requests came, so a wait for a third runs out its 50 ms and answers false.
  EXPECT_FALSE(device.waitForRequests(3, 50ms));
  device.clearRequests();
  EXPECT_TRUE(device.requests().empty());
}

TEST(RequestLog, MayBeReadWhileRequestsComeIn) {
  EmulatedDevice device;
  HostEnd host(device.portName());
  std::atomic<bool> done{false};
  // Takes snapshots of the log while the device is still taking requests; each snapshot may only
  // be as long as the one before it or longer.
  std::thread reader([&] {
    std::size_t seen = 0;
    while (!done) {
      const auto log = device.requests();
      EXPECT_GE(log.size(), seen);
      seen = log.size();
    }
  });
  constexpr int kRequests = 200;
  for (int i = 0; i < kRequests; ++i) {
    // Value byte i tags each request so that the final log can be checked for order. The host
    // waits for each 9-byte reply before it sends the next.
    host.send({0x77, 0x01, 0x14, 0x00, 0x00, static_cast<std::uint8_t>(i), 0x00, 0x00, 0x00});
    ASSERT_EQ(host.receive(9).size(), 9u);
    // Every 50th request also sets the temperature, so another setter runs while requests arrive
    // and the reader thread is active.
    if (i % 50 == 0) device.setTemperature(20.0 + i);
  }
  done = true;
  reader.join();
  const auto log = device.requests();
  ASSERT_EQ(log.size(), static_cast<std::size_t>(kRequests));
  for (int i = 0; i < kRequests; ++i) EXPECT_EQ(log[i].frame.value, static_cast<std::uint32_t>(i));
}

// Counts the entries of /proc/self/fd, including '.', '..' and the listing's own descriptor. These
// extras are the same in both counts, so they cancel out when the counts are compared.
int openDescriptors() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++count;
    closedir(dir);
  }
  return count;
}

TEST(Lifecycle, StartsAndStopsCleanly) {
  const int before = openDescriptors();
  for (int i = 0; i < 20; ++i) {
    EmulatedDevice device;
    HostEnd host(device.portName());
    // Each pass leaves a partial frame and a pending button frame behind. Only every other device
    // is stopped, so descriptors are checked after destruction both with and without an earlier
    // stop().
    host.send({0x72, 0x01, 0x08, 0x00, 0x00});  // half a frame left behind
    device.scheduleButton(1, 0, 10s);           // a frame still waiting at the end
    if (i % 2) device.stop();
  }
  EXPECT_EQ(openDescriptors(), before);
}

TEST(Lifecycle, AStoppedDeviceAnswersNothing) {
  EmulatedDevice device;
  HostEnd host(device.portName());
  device.stop();
  // A second stop() is accepted, and afterwards the request gets no reply.
  device.stop();
  host.send({0x72, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  EXPECT_TRUE(host.quietFor(100ms));
}

TEST(Lifecycle, TheHostMayCloseAndReopenItsEnd) {
  EmulatedDevice device;
  for (int i = 0; i < 3; ++i) {
    // Each pass opens and closes the slave anew; the identification read must still be answered
    // after every reopen.
    HostEnd host(device.portName());
    host.send({0x72, 0x01, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(host.receive(9), (Bytes{0x72, 0x01, 0x09, 0x00, 0x00, 'K', 'X', '5', '2'}));
  }
}

}  // namespace
}  // namespace krx520_emulator_test
