// Calls that other threads have inside a device object when it is disconnected, reconnected or
// destroyed, driven through the library's interface against the emulated device: a disconnect
// ends a connect stuck behind another thread's transaction, destroy() ends every kind of call in
// flight, a reconnect ends a transaction of the connection before, a reply on its way at a
// disconnect is not the next connection's, and reconnects while another thread makes
// transactions all find the device. Every case runs under a watchdog that ends the program,
// naming the case, instead of letting it stall.

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "krx520_device_library/KRX520DeviceLibrary.h"
#include "krx520_emulator/EmulatedDevice.h"
#include "krx_testing/TemporaryFolder.h"
#include "krx_testing/krx520_device_library/DeviceTestCommon.h"

namespace krx520_device_test {
namespace {

using krx520_device_library::KRX520DeviceInterface;
using krx520_device_library::Register;
using krx520_device_library::test_hooks::SerialPortDescription;
using krx520_device_library::test_hooks::setSerialPortLister;
using krx520_emulator::EmulatedDevice;
using krx520_emulator::Fault;
namespace codes = KRX520Exceptions;

// The largest time-out a transaction takes: in effect none.
constexpr int kForever = INT_MAX;
// A control register that the tests' devices never answer, and one they do.
constexpr std::uint16_t kUnanswered = 20;
constexpr std::uint16_t kAnswered = 21;
// The control register of the block size, the last request of a connect.
constexpr std::uint16_t kBlockSizeRegister = 40;

pid_t threadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// The futex word and operation that thread `tid` of this process sleeps on, from the system's
// view of the call it is in; nothing when it is in no futex call.
std::optional<std::pair<unsigned long, unsigned long>> futexWaitOf(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  std::string word, operation;
  in >> number >> word >> operation;
  if (!in || number != SYS_futex) return std::nullopt;
  return std::make_pair(std::stoul(word, nullptr, 16), std::stoul(operation, nullptr, 16));
}

// The futex operations of the waits the tests look for: the shared button event's (a plain
// wait, the word shared between processes) and a lock's within the process (a private wait).
constexpr unsigned long kSharedWait = 0;     // FUTEX_WAIT
constexpr unsigned long kPrivateWait = 128;  // FUTEX_WAIT | FUTEX_PRIVATE_FLAG

// Waits until thread `tid` sleeps in a futex wait of `operation`, on one word at 20 looks in a
// row a millisecond apart, so that a lock taken for a moment on the way into a call is not taken
// for the call's own wait; false after 5 s.
bool sleepsIn(pid_t tid, unsigned long operation) {
  int inARow = 0;
  unsigned long word = 0;
  return eventually([&] {
    const auto wait = futexWaitOf(tid);
    if (!wait || wait->second != operation || (inARow > 0 && wait->first != word)) {
      inARow = 0;
      return false;
    }
    word = wait->first;
    return ++inARow >= 20;
  });
}

// Whether the system shows the system call a thread of this process is in.
bool seesThreadsSyscalls() {
  return static_cast<bool>(
      std::ifstream("/proc/self/task/" + std::to_string(threadId()) + "/syscall"));
}

class CallsInFlight : public ::testing::Test {
 protected:
  CallsInFlight() { useOwnButtonEvent(); }
  ~CallsInFlight() override { setSerialPortLister(nullptr); }

  // Lists `emulators`' ports as the present serial ports, under names that the scan tries in
  // this order.
  void listPorts(const std::vector<const EmulatedDevice*>& emulators) {
    std::vector<SerialPortDescription> ports;
    for (const EmulatedDevice* emulator : emulators) {
      const std::string link = folder.file("ttyUSB" + std::to_string(ports.size() + 1));
      std::filesystem::create_symlink(emulator->portName(), link);
      ports.push_back({link, "emulated", "pty"});
    }
    setSerialPortLister([ports] { return ports; });
  }

  KRX520DeviceInterface* newDevice() { return krx520_device_library::createKRX520Device(); }

  // Whether another object connects on `emulator`'s port: the objects before it let it go.
  bool portLetGo(const EmulatedDevice& emulator) {
    KRX520DeviceInterface* another = newDevice();
    const bool connected = codeOf([&] { another->connectToPort(emulator.portName()); }) == -1;
    another->destroy();
    return connected;
  }

  krx_testing::TemporaryFolder folder;
};

// A connect of a thread of its own that waits, for as long as nothing ends it, behind a
// transaction of another thread that the device never answers, made with the largest time-out.
// Which of the two takes the transaction lock first is the threads' race: rounds are run until
// the emulated device's log shows the unanswered request before the connect's last request (the
// block size), so that the connect can't end by itself.
class StuckConnect {
 public:
  StuckConnect(KRX520DeviceInterface* device, EmulatedDevice& emulator)
      : device_(device), emulator_(emulator) {
    emulator_.injectFault(Fault::noReply().on(1, kUnanswered).times(Fault::kEvery));
    for (int round = 0; round < 100 && !stuck_; ++round) stuck_ = tryRound();
  }
  ~StuckConnect() { join(); }

  bool stuck() const { return stuck_; }
  // Once a disconnect or destroy() ended the two calls: how each ended.
  void join() {
    if (connecting_.joinable()) connecting_.join();
    if (transacting_.joinable()) transacting_.join();
  }
  int connectCode() const { return connectCode_; }
  int transactionCode() const { return transactionCode_; }
  // The transaction's thread makes no further call once its call has ended.
  void stopTransacting() { stopTransacting_ = true; }

 private:
  bool tryRound() {
    emulator_.clearRequests();
    stopTransacting_ = false;
    connectEnded_ = false;
    transacting_ = std::thread([this] {
      while (!stopTransacting_.load()) {
        transactionCode_ =
            codeOf([this] { device_->readRegister(Register(1, kUnanswered, 0), kForever); });
      }
    });
    connecting_ = std::thread([this] {
      connectCode_ = codeOf([this] { device_->connectToPort(""); });
      connectEnded_ = true;
    });
    eventually([this] { return connectEnded_.load() || unansweredRequestIn(); });
    if (unansweredRequestBeforeTheBlockSize()) return true;
    // The connect went through first: its transactions were answered before the other's went out.
    stopTransacting();
    device_->disconnect();
    join();
    return false;
  }

  bool unansweredRequestIn() const {
    for (const auto& request : emulator_.requests()) {
      if (request.frame.address == kUnanswered) return true;
    }
    return false;
  }

  bool unansweredRequestBeforeTheBlockSize() const {
    for (const auto& request : emulator_.requests()) {
      if (request.frame.address == kBlockSizeRegister) return false;
      if (request.frame.address == kUnanswered) return true;
    }
    return false;
  }

  KRX520DeviceInterface* device_;
  EmulatedDevice& emulator_;
  bool stuck_ = false;
  std::thread connecting_;
  std::thread transacting_;
  std::atomic<bool> stopTransacting_{false};
  std::atomic<bool> connectEnded_{false};
  std::atomic<int> connectCode_{-2};
  std::atomic<int> transactionCode_{-2};
};

// A connect stuck behind another thread's transaction on the first of two present ports, and
// what ends it.
class EndingAStuckConnect : public CallsInFlight {
 protected:
  EndingAStuckConnect() { listPorts({&emulator, &next}); }

  // Ends the stuck connect with `end`: the connect ends with code 2, the transaction with 6, no
  // request goes out after the end and the next port is never tried.
  void endWith(const std::function<void()>& end) {
    StuckConnect connect(device, emulator);
    ASSERT_TRUE(connect.stuck()) << "the connect never waited behind the other transaction";
    connect.stopTransacting();
    end();
    connect.join();
    EXPECT_EQ(codes::NO_DEVICE_FOUND, connect.connectCode());
    EXPECT_EQ(codes::REQUEST_TIMEOUT, connect.transactionCode());
    const auto log = emulator.requests();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(kUnanswered, log.back().frame.address) << "nothing was sent after the end";
    EXPECT_TRUE(next.requests().empty()) << "no further port was tried";
  }

  EmulatedDevice emulator, next;
  KRX520DeviceInterface* device = newDevice();
};

// The object is disconnected, and connects again as ever.
TEST_F(EndingAStuckConnect, ByADisconnect) {
  Watchdog watchdog("a disconnect during a stuck connect", std::chrono::seconds(120));
  endWith([&] { device->disconnect(); });
  EXPECT_FALSE(device->isConnected());
  EXPECT_EQ("", device->getPortName());
  emulator.clearFaults();
  EXPECT_EQ(-1, codeOf([&] { device->connectToPort(""); }));
  EXPECT_EQ(520001, device->getSerialNumber());
  device->destroy();
}

// The object is gone, its port let go.
TEST_F(EndingAStuckConnect, ByDestroy) {
  Watchdog watchdog("destroy during a stuck connect", std::chrono::seconds(120));
  endWith([&] { device->destroy(); });
  EXPECT_TRUE(portLetGo(emulator));
}

// A transaction waiting for a reply that never comes, and one waiting behind it to send its
// request: both end with 6, and the second request is never sent.
TEST_F(CallsInFlight, DestroyEndsTransactionsWaitingForAReplyOrToSend) {
  if (!seesThreadsSyscalls()) GTEST_SKIP() << "the system doesn't show a thread's system call";
  Watchdog watchdog("destroy during transactions", std::chrono::seconds(60));
  EmulatedDevice emulator;
  emulator.injectFault(Fault::noReply().on(1, kUnanswered).times(Fault::kEvery));
  KRX520DeviceInterface* device = newDevice();
  device->connectToPort(emulator.portName());
  emulator.clearRequests();

  std::atomic<int> waitingCode{-2}, sendingCode{-2};
  std::thread waiting([&] {
    waitingCode = codeOf([&] { device->readRegister(Register(1, kUnanswered, 0), kForever); });
  });
  ASSERT_TRUE(emulator.waitForRequests(1, std::chrono::milliseconds(5000)));
  std::atomic<pid_t> sender{0};
  std::thread sending([&] {
    sender = threadId();
    sendingCode = codeOf([&] { device->readRegister(Register(1, kAnswered, 0), kForever); });
  });
  ASSERT_TRUE(eventually([&] { return sender.load() != 0; }));
  // Asleep at the transaction lock.
  EXPECT_TRUE(sleepsIn(sender.load(), kPrivateWait));

  device->destroy();
  waiting.join();
  sending.join();
  EXPECT_EQ(codes::REQUEST_TIMEOUT, waitingCode.load());
  EXPECT_EQ(codes::REQUEST_TIMEOUT, sendingCode.load());
  const auto log = emulator.requests();
  ASSERT_EQ(1u, log.size()) << "the second request was never sent";
  EXPECT_EQ(kUnanswered, log[0].frame.address);
  EXPECT_TRUE(portLetGo(emulator));
}

// A button wait with no time-out to speak of ends with 13 (its wait is looked at every period),
// on a connected object and on one that never connected.
TEST_F(CallsInFlight, DestroyEndsAButtonWait) {
  if (!seesThreadsSyscalls()) GTEST_SKIP() << "the system doesn't show a thread's system call";
  Watchdog watchdog("destroy during a button wait", std::chrono::seconds(60));
  EmulatedDevice emulator;
  for (const bool connected : {true, false}) {
    SCOPED_TRACE(connected ? "connected" : "never connected");
    KRX520DeviceInterface* device = newDevice();
    if (connected) device->connectToPort(emulator.portName());
    std::atomic<pid_t> waiter{0};
    std::atomic<int> code{-2};
    std::thread waiting([&] {
      waiter = threadId();
      code = codeOf([&] { device->waitButtonEvent(1, UINT_MAX); });
    });
    ASSERT_TRUE(eventually([&] { return waiter.load() != 0; }));
    // Asleep on the shared button event.
    EXPECT_TRUE(sleepsIn(waiter.load(), kSharedWait));
    device->destroy();
    waiting.join();
    EXPECT_EQ(codes::BUTTON_EVENT_TIMEOUT, code.load());
  }
  EXPECT_TRUE(portLetGo(emulator));
}

// A transaction waiting for a reply that never comes ends when its connection's polling thread
// does, even when a reconnect starts the next one at once: it doesn't go on waiting, holding the
// transaction lock, on the next connection, whose handshake would wait behind it.
TEST_F(CallsInFlight, AReconnectEndsATransactionOfTheConnectionBefore) {
  constexpr int kRounds = 50;
  Watchdog watchdog("reconnects during a transaction never answered", std::chrono::seconds(120));
  EmulatedDevice emulator;
  emulator.injectFault(Fault::noReply().on(1, kUnanswered).times(Fault::kEvery));
  KRX520DeviceInterface* device = newDevice();
  device->connectToPort(emulator.portName());
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    emulator.clearRequests();
    std::atomic<int> code{-2};
    std::thread waiting([&] {
      code = codeOf([&] { device->readRegister(Register(1, kUnanswered, 0), kForever); });
    });
    ASSERT_TRUE(emulator.waitForRequests(1, std::chrono::milliseconds(5000)));
    device->disconnect();
    EXPECT_EQ(-1, codeOf([&] { device->connectToPort(emulator.portName()); }));
    waiting.join();
    EXPECT_EQ(codes::REQUEST_TIMEOUT, code.load());
  }
  device->destroy();
}

// A reply on its way when a disconnect comes is read before the port is let go, and its
// transaction takes it: left on the line, it would reach the next connection, whose handshake
// would take it as its own (replies are matched by module) and find no device. The reply comes
// 50 ms after its request, the handshake's own 100 ms after the handshake: on a port opened
// again at once, the late reply would come first, alone.
TEST_F(CallsInFlight, AReplyOnItsWayIsNotTheNextConnections) {
  constexpr int kRounds = 5;
  constexpr std::uint16_t kHandshakeRegister = 9;
  Watchdog watchdog("reconnects with a reply on its way", std::chrono::seconds(60));
  EmulatedDevice emulator;
  emulator.setRegister(1, kAnswered, 77);
  KRX520DeviceInterface* device = newDevice();
  device->connectToPort(emulator.portName());
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    emulator.clearRequests();
    emulator.injectFault(Fault::lateReply(std::chrono::milliseconds(50)).on(1, kAnswered));
    emulator.injectFault(
        Fault::lateReply(std::chrono::milliseconds(100)).on(1, kHandshakeRegister));
    std::atomic<int> answer{0}, code{-2};
    std::thread waiting([&] {
      code = codeOf([&] { answer = device->readRegister(Register(1, kAnswered, 0), kForever); });
    });
    ASSERT_TRUE(emulator.waitForRequests(1, std::chrono::milliseconds(5000)));
    device->disconnect();
    waiting.join();
    EXPECT_EQ(-1, code.load());
    EXPECT_EQ(77, answer.load());
    ASSERT_EQ(-1, codeOf([&] { device->connectToPort(emulator.portName()); }));
    EXPECT_TRUE(device->isConnected());
  }
  device->destroy();
}

// No request goes out while no polling thread takes replies (inside a connect before its
// thread starts, inside a disconnect), so none leaves a reply for the next connection's
// handshake: every reconnect finds the device, and every answer the other thread gets is right.
TEST_F(CallsInFlight, ReconnectsWhileAnotherThreadTransacts) {
  constexpr int kReconnects = 50;
  Watchdog watchdog("reconnects", std::chrono::seconds(120));
  EmulatedDevice emulator;
  KRX520DeviceInterface* device = newDevice();
  device->connectToPort(emulator.portName());
  std::atomic<bool> stop{false};
  std::atomic<int> answered{0}, wrong{0};
  std::thread transacting([&] {
    while (!stop.load()) {
      int serialNumber = 0;
      const int code = codeOf([&] { serialNumber = device->getSerialNumber(); });
      if (code == -1 && serialNumber == 520001) {
        ++answered;
      } else if (code != codes::DEVICE_NOT_CONNECTED && code != codes::REQUEST_TIMEOUT) {
        ++wrong;
      }
    }
  });
  int found = 0;
  for (int i = 0; i < kReconnects; ++i) {
    device->disconnect();
    if (codeOf([&] { device->connectToPort(emulator.portName()); }) == -1) ++found;
  }
  stop = true;
  transacting.join();
  EXPECT_EQ(kReconnects, found);
  EXPECT_EQ(0, wrong.load());
  EXPECT_GT(answered.load(), 0);
  device->destroy();
}

}  // namespace
}  // namespace krx520_device_test
