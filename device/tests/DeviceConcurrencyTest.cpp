// Several threads on one device object: transactions, page transfers, button waits and the
// polling thread's stop, all at once. Also run under ThreadSanitizer.

#include <atomic>
#include <thread>
#include <vector>

#include "krx_testing/krx520_device_library/DeviceTestSupport.h"

namespace krx520_device_test {
namespace {

class Concurrency : public DeviceOnEmulator {};

// Each thread writes its own register and reads it back; every reply reaches the thread that
// asked for it.
TEST_F(Concurrency, SeveralThreadsTransactOnOneObject) {
  connect();
  constexpr int kThreads = 4;
  constexpr int kRounds = 100;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const unsigned address = 40 + static_cast<unsigned>(t);  // control registers 41 to 44
      for (int i = 0; i < kRounds; ++i) {
        const unsigned value = static_cast<unsigned>(t * 100000 + i);
        if (device->transact(DIRECTION_WRITE, Register(1, address + 1, value), 5000) !=
                static_cast<int>(value) ||
            device->readRegister(Register(1, address + 1, 0), 5000) != static_cast<int>(value)) {
          ++wrong;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(0, wrong.load());
  EXPECT_EQ(static_cast<std::size_t>(2 * kThreads * kRounds), emulator.requests().size());
}

TEST_F(Concurrency, PagesButtonsAndRegistersTogether) {
  connect(32);
  std::vector<std::uint8_t> page(32);
  for (int i = 0; i < 32; ++i) page[i] = static_cast<std::uint8_t>(i * 3);
  std::atomic<int> wrong{0};
  std::thread pages([&] {
    std::vector<std::uint8_t> back(64);
    for (int i = 0; i < 20; ++i) {
      std::vector<std::uint8_t> two(page);
      two.insert(two.end(), page.rbegin(), page.rend());
      if (!device->writeEEPROM(two.data(), 64, 0x200)) ++wrong;
      device->readEEPROM(back.data(), 64, 0x200);
      if (back != two) ++wrong;
    }
  });
  std::thread registers([&] {
    for (int i = 0; i < 200; ++i) {
      if (device->readRegister(Register(1, 13, 0), 5000) != 520001) ++wrong;
      device->getLastStatus();
    }
  });
  // Five clicks, each down and up 20 ms apart, with a quiet period after each.
  for (int i = 0; i < 5; ++i) {
    emulator.scheduleButton(2, 0, 400ms);
    emulator.scheduleButton(2, 1, 20ms);
  }
  int clicks = 0;
  for (int i = 0; i < 5; ++i) {
    try {
      clicks += device->waitButtonEvent(2, 1000) == 2 ? 1 : 0;
    } catch (const KRX520Exception&) {
    }
  }
  pages.join();
  registers.join();
  EXPECT_EQ(0, wrong.load());
  EXPECT_EQ(5, clicks);
}

TEST_F(Concurrency, StoppingThePollingThreadWhileTransactionsRun) {
  connect();
  std::atomic<bool> stop{false};
  std::atomic<int> otherFailures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      while (!stop.load()) {
        try {
          device->readRegister(Register(1, 9, 0), 5000);
        } catch (const KRX520Exception& e) {
          if (e.code != 6) ++otherFailures;
        }
      }
    });
  }
  ASSERT_TRUE(emulator.waitForRequests(50, 5000ms));
  device->stopPollThread();
  stop = true;
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(0, otherFailures.load());
}

}  // namespace
}  // namespace krx520_device_test
