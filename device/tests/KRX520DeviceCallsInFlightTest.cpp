// Calls that other threads have inside a device object when it is disconnected or reconnected,
// driven through the library's interface against the emulated device: reconnects while another
// thread makes transactions all find the device. Every case runs under a watchdog that ends the
// program, naming the case, instead of letting it stall.

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "krx520_device_library/KRX520DeviceLibrary.h"
#include "krx520_emulator/EmulatedDevice.h"
#include "krx_testing/krx520_device_library/DeviceTestCommon.h"

namespace krx520_device_test {
namespace {

using krx520_device_library::KRX520DeviceInterface;
using krx520_emulator::EmulatedDevice;
namespace codes = KRX520Exceptions;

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

  KRX520DeviceInterface* newDevice() { return krx520_device_library::createKRX520Device(); }
};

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
