// Calls that other threads have inside a device object when it is disconnected or reconnected,
// driven through the library's interface against the emulated device: a disconnect ends a
// connect stuck behind another thread's transaction, and reconnects while another thread makes
// transactions all find the device. Every case runs under a watchdog that ends the program,
// naming the case, instead of letting it stall.

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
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
// A control register that the tests' devices never answer.
constexpr std::uint16_t kUnanswered = 20;
// The control register of the block size, the last request of a connect.
constexpr std::uint16_t kBlockSizeRegister = 40;

// Ends the program, naming `what`, when it still lives `limit` after it was made: a call that
// hangs fails the run at once instead of stalling it. A limit for a hang, not a measure of speed.
class Watchdog {
 public:
  Watchdog(std::string what, std::chrono::seconds limit)
      : thread_([this, what = std::move(what), limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!disarmed_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "%s: hung\n", what.c_str());
            std::_Exit(EXIT_FAILURE);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    disarmed_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable disarmed_;
  bool done_ = false;
  std::thread thread_;
};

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

// The disconnect ends the other thread's transaction (code 6) and the connect (code 2): no
// further port is tried, no request of the connect goes out after the stop, and the object is
// disconnected and connects again as ever.
TEST_F(CallsInFlight, ADisconnectEndsAConnectStuckBehindAnotherThreadsTransaction) {
  Watchdog watchdog("a disconnect during a stuck connect", std::chrono::seconds(120));
  EmulatedDevice emulator, next;
  listPorts({&emulator, &next});
  KRX520DeviceInterface* device = newDevice();
  {
    StuckConnect connect(device, emulator);
    ASSERT_TRUE(connect.stuck()) << "the connect never waited behind the other transaction";
    connect.stopTransacting();
    device->disconnect();
    connect.join();
    EXPECT_EQ(codes::NO_DEVICE_FOUND, connect.connectCode());
    EXPECT_EQ(codes::REQUEST_TIMEOUT, connect.transactionCode());
  }
  const auto log = emulator.requests();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(kUnanswered, log.back().frame.address) << "nothing was sent after the stop";
  EXPECT_TRUE(next.requests().empty()) << "no further port was tried";
  EXPECT_FALSE(device->isConnected());
  EXPECT_EQ("", device->getPortName());

  emulator.clearFaults();
  EXPECT_EQ(-1, codeOf([&] { device->connectToPort(""); }));
  EXPECT_EQ(520001, device->getSerialNumber());
  device->destroy();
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
