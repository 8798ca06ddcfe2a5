#pragma once
// The device object on the emulated device's line, for the tests of the device object.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "KRX520Device.h"
#include "krx520_device_library/KRX520DeviceTestHooks.h"
#include "krx520_device_library/KRX520Exception.h"
#include "krx520_emulator/EmulatedDevice.h"

namespace krx520_device_test {

using Clock = std::chrono::steady_clock;
using krx520_device_library::EEPROMBlock;
using krx520_device_library::Register;
using krx520_emulator::EmulatedDevice;
using krx520_emulator::Fault;
using KRX520DeviceMain::KRX520Device;
using KRX520Exceptions::KRX520Exception;
using namespace std::chrono_literals;

// Each test program gets a named event of its own, so that button frames of tests that run side
// by side never meet. Must run before the first device object opens the event.
inline void useOwnButtonEvent() {
  static const bool scoped = [] {
    krx520_device_library::test_hooks::setNamedEventScope("krx520-device-test-" +
                                                         std::to_string(getpid()));
    return true;
  }();
  ASSERT_TRUE(scoped);
}

inline long long millisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The code of the KRX520Exception that `operation` throws; -1 when it throws none.
inline int codeOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const KRX520Exception& e) {
    return e.code;
  }
  return -1;
}

// Waits up to 5 s for `condition`, looking every millisecond.
inline bool eventually(const std::function<bool()>& condition) {
  const auto deadline = Clock::now() + 5s;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

class DeviceOnEmulator : public ::testing::Test {
 protected:
  DeviceOnEmulator() {
    useOwnButtonEvent();
    device = std::make_unique<KRX520Device>();
  }

  // Opens the emulator's line, as connect does, with `blockSize` bytes a page on both ends.
  void connect(int blockSize = 16) {
    emulator.setPageSize(static_cast<unsigned>(blockSize));
    device->setEEPROMBlockSize(blockSize);
    device->port().setPort(emulator.portName());
    device->port().open();
    device->startPollThread();
  }

  EmulatedDevice emulator;
  std::unique_ptr<KRX520Device> device;
};

}  // namespace krx520_device_test
