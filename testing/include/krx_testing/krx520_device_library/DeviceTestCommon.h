#pragma once
// What every device test shares, whether it drives the device object or the library's interface:
// a button event of the program's own, the code of a thrown KRX520Exception, waiting for a
// condition instead of sleeping, and a watchdog for a call that may hang.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "krx520_device_library/KRX520DeviceTestHooks.h"
#include "krx520_device_library/KRX520Exception.h"

namespace krx520_device_test {

using Clock = std::chrono::steady_clock;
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

}  // namespace krx520_device_test
