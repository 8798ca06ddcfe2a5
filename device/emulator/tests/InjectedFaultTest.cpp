// Each injected fault, seen from the host's end of the line. The reply the fault spoils is
// the identification read: request 72 01 09 00 00 00 00 00 00, reply 72 01 09 00 00 'KX52'.

#include <gtest/gtest.h>

#include <cerrno>

#include "HostEnd.h"
#include "krx520_emulator/EmulatedDevice.h"

namespace krx520_emulator_test {
namespace {

using krx520_emulator::EmulatedDevice;
using krx520_emulator::Fault;
using Clock = std::chrono::steady_clock;

const Bytes kIdentify = {0x72, 0x01, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const Bytes kIdentity = {0x72, 0x01, 0x09, 0x00, 0x00, 'K', 'X', '5', '2'};
// The version read at address 8 answers 2 in the value's low byte; the tests use it as a request
// that the armed faults leave alone.
const Bytes kAskVersion = {0x72, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
const Bytes kVersion = {0x72, 0x01, 0x08, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
// The go-ahead for a page write and its final confirmation carry the same bytes, so this one
// pattern checks both.
const Bytes kPageWrite = {0x77, 0x1D, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
const Bytes kPageConfirmed = {0x77, 0x1D, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};

TEST(InjectedFaults, NoReplyHitsOnlyTheRequestsItIsArmedFor) {
  EmulatedDevice device;
  // The fault is armed for module 1, address 9 and two hits. The version read in between passes
  // through and uses up no hit, so the third identification read is answered.
  device.injectFault(Fault::noReply().on(1, 9).times(2));
  HostEnd host(device.portName());
  host.send(kIdentify);
  EXPECT_TRUE(host.quietFor(200ms));
  host.send(kAskVersion);
  EXPECT_EQ(host.receive(9), kVersion);
  host.send(kIdentify);
  EXPECT_TRUE(host.quietFor(200ms));
  host.send(kIdentify);
  EXPECT_EQ(host.receive(9), kIdentity) << "the fault should have disarmed after two hits";
  EXPECT_EQ(device.requests().size(), 4u) << "unanswered requests are logged too";
}

TEST(InjectedFaults, EveryAndCleared) {
  EmulatedDevice device;
  // kEvery keeps the fault armed for all three requests here, until clearFaults() removes it.
  device.injectFault(Fault::noReply().times(Fault::kEvery));
  HostEnd host(device.portName());
  for (int i = 0; i < 3; ++i) {
    host.send(kAskVersion);
    EXPECT_TRUE(host.quietFor(50ms));
  }
  device.clearFaults();
  host.send(kAskVersion);
  EXPECT_EQ(host.receive(9), kVersion);
}

TEST(InjectedFaults, LateReplyComesAfterItsDelayAndHoldsBackLaterOnes) {
  EmulatedDevice device;
  // The delay holds the first reply back, and the version reply queued behind it cannot overtake
  // it. Both arrive as 18 bytes, no earlier than 300 ms after sending.
  device.injectFault(Fault::lateReply(300ms));
  HostEnd host(device.portName());
  const auto sent = Clock::now();
  host.send(kIdentify);
  host.send(kAskVersion);
  EXPECT_TRUE(host.quietFor(100ms));
  EXPECT_EQ(host.receive(18), concatBytes(kIdentity, kVersion));
  EXPECT_GE(microsecondsSince(sent), us(300ms));
}

TEST(InjectedFaults, ReplyFromAnotherModule) {
  EmulatedDevice device;
  // Only the module byte changes, from 1 to 5; the rest of the identification reply is as usual.
  device.injectFault(Fault::replyFromModule(5));
  HostEnd host(device.portName());
  host.send(kIdentify);
  EXPECT_EQ(host.receive(9), (Bytes{0x72, 0x05, 0x09, 0x00, 0x00, 'K', 'X', '5', '2'}));
}

TEST(InjectedFaults, SplitReplyComesInTwoParts) {
  EmulatedDevice device;
  device.injectFault(Fault::splitReply(4, 300ms));
  HostEnd host(device.portName());
  const auto sent = Clock::now();
  host.send(kIdentify);
  // Polling directly, then asking FIONREAD, catches the first 4 bytes alone before the 300 ms
  // pause lets the other 5 out.
  pollfd watched{host.descriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&watched, 1, 3000), 1);
  EXPECT_EQ(host.waiting(), 4) << "the first part alone should be waiting";
  EXPECT_EQ(host.receive(9), kIdentity);
  EXPECT_GE(microsecondsSince(sent), us(300ms));
}

TEST(InjectedFaults, StrayByteShiftsTheFrame) {
  EmulatedDevice device;
  // 0xA5 goes out ahead of the reply, so a reader taking 9 bytes would be one byte out of step.
  device.injectFault(Fault::strayByte(0xA5));
  HostEnd host(device.portName());
  host.send(kIdentify);
  EXPECT_EQ(host.receive(10), concatBytes({0xA5}, kIdentity));
}

TEST(InjectedFaults, PageConfirmationFaults) {
  struct Case {
    const char* what;
    Fault fault;
    std::chrono::milliseconds quiet;  // nothing comes within this after the page
    Bytes confirmation;               // empty: none at all
  };
  // For the late case, 150 ms of quiet checks for silence halfway through the 300 ms delay. The
  // value case puts 5 in the value's low byte and leaves the status at 0.
  const Case cases[] = {
      {"missing confirmation", Fault::noPageConfirmation(), 300ms, {}},
      {"late confirmation", Fault::latePageConfirmation(300ms), 150ms, kPageConfirmed},
      {"confirmation with the value 5",
       Fault::pageConfirmationValue(5),
       0ms,
       {0x77, 0x1D, 0x00, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmulatedDevice device;
    device.injectFault(c.fault);
    HostEnd host(device.portName());
    // A read does not take a page-confirmation fault.
    host.send(kIdentify);
    EXPECT_EQ(host.receive(9), kIdentity);
    host.send(kPageWrite);
    EXPECT_EQ(host.receive(9), kPageConfirmed) << "the go-ahead is not spoiled";
    const auto pageSent = Clock::now();
    host.send(Bytes(16, 0x3C));
    if (c.quiet.count() > 0) {
      EXPECT_TRUE(host.quietFor(c.quiet));
    }
    // With no confirmation expected, the 300 ms of quiet is the whole check.
    if (c.confirmation.empty()) continue;
    EXPECT_EQ(host.receive(9), c.confirmation);
    EXPECT_GE(microsecondsSince(pageSent), us(c.fault.delay));
    // Even when the confirmation is spoiled, the page still lands in the EEPROM at 0x100.
    EXPECT_EQ(device.eeprom(0x100, 16), Bytes(16, 0x3C));
  }
}

// The host's end sees the line dropped: a read answers end of file or EIO.
void expectDropped(HostEnd& host) {
  pollfd watched{host.descriptor(), POLLIN, 0};
  ASSERT_EQ(poll(&watched, 1, 3000), 1);
  EXPECT_TRUE(watched.revents & POLLHUP);
  std::uint8_t byte;
  const ssize_t got = read(host.descriptor(), &byte, 1);
  // Either a zero-length read or EIO counts as dropped.
  EXPECT_TRUE(got == 0 || (got < 0 && errno == EIO)) << "read answered " << got;
}

TEST(InjectedFaults, HangUpOnARequest) {
  EmulatedDevice device;
  // The version read before it is answered; the armed identification read drops the line instead
  // of replying.
  device.injectFault(Fault::hangUp().on(1, 9));
  HostEnd host(device.portName());
  host.send(kAskVersion);
  EXPECT_EQ(host.receive(9), kVersion);
  host.send(kIdentify);
  expectDropped(host);
}

TEST(InjectedFaults, HangUpAtOnce) {
  EmulatedDevice device;
  HostEnd host(device.portName());
  // hangUp() needs no request: the host sees the drop without having sent anything.
  device.hangUp();
  expectDropped(host);
  device.hangUp();  // a second hang-up changes nothing
}

// At 115200 baud each byte takes 86.8 us: a 9-byte reply and a 32-byte page take at least
// 40 byte times after the first byte leaves (3.47 ms).
TEST(InjectedFaults, PacingKeepsToTheLineSpeed) {
  EmulatedDevice device;
  device.setPageSize(32);
  device.setWirePacing(true);
  HostEnd host(device.portName());
  const auto sent = Clock::now();
  // A page read at address 0 of a fresh device answers the reply and then 32 untouched 0xFF bytes.
  host.send({0x72, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  const Bytes got = host.receive(41);
  EXPECT_EQ(got,
            concatBytes({0x72, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Bytes(32, 0xFF)));
  // Evaluated left to right, 40 × 868 = 34720, and dividing by 10 gives 3472 µs, so integer
  // division loses nothing.
  EXPECT_GE(microsecondsSince(sent), 40 * 868 / 10);
}

// The host's bytes come in at the line's speed too: two requests written at once are taken in
// no sooner than 9 and 18 byte times later.
TEST(InjectedFaults, PacingHoldsBackTheHostsRequests) {
  EmulatedDevice device;
  device.setWirePacing(true);
  HostEnd host(device.portName());
  const auto sent = Clock::now();
  host.send(concatBytes(kAskVersion, kIdentify));
  ASSERT_TRUE(device.waitForRequests(2, 3000ms));
  const auto log = device.requests();
  // The bounds are 9 × 868 / 10 = 781 µs (7812 / 10, truncated) and 18 × 868 / 10 = 1562 µs.
  EXPECT_GE(us(log[0].received - sent), 9 * 868 / 10);
  EXPECT_GE(us(log[1].received - sent), 18 * 868 / 10);
  // Pacing keeps the replies in request order.
  EXPECT_EQ(host.receive(18), concatBytes(kVersion, kIdentity));
}

}  // namespace
}  // namespace krx520_emulator_test
