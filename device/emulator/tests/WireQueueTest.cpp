// The paced send queue, against a pipe: which bytes a call of send() lets out.

#include "WireQueue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace krx520_emulator {
namespace {

using Clock = WireQueue::Clock;

class Pipe {
 public:
  Pipe() {
    if (::pipe2(ends_, O_NONBLOCK | O_CLOEXEC) != 0) ADD_FAILURE() << "no pipe";
  }
  ~Pipe() {
    ::close(ends_[0]);
    ::close(ends_[1]);
  }
  int writeEnd() const { return ends_[1]; }
  std::vector<std::uint8_t> drain() {
    std::vector<std::uint8_t> got(4096);
    const ssize_t n = ::read(ends_[0], got.data(), got.size());
    got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return got;
  }

 private:
  int ends_[2] = {-1, -1};
};

// A sender that comes late finds every byte whose line time has passed due at once: each byte
// is paced from its due time, so lateness never adds to the next byte's time.
TEST(WireQueue, PacedBytesAlreadyDueLeaveTogether) {
  Pipe pipe;
  WireQueue queue;
  const std::vector<std::uint8_t> reply = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Due a full second ago: all nine bytes' line time (0.78 ms) has long passed.
  queue.push(reply, Clock::now() - std::chrono::seconds(1));
  EXPECT_EQ(queue.send(pipe.writeEnd(), true), Clock::time_point::max());
  EXPECT_EQ(pipe.drain(), reply);
}

// Bytes not yet due stay back: the second of two pieces due in a second waits.
TEST(WireQueue, PacedBytesKeepTheirDueTime) {
  Pipe pipe;
  WireQueue queue;
  const auto start = Clock::now();
  queue.push({1, 2}, start - std::chrono::seconds(1));
  queue.push({3}, start + std::chrono::seconds(1));
  const Clock::time_point next = queue.send(pipe.writeEnd(), true);
  EXPECT_EQ(pipe.drain(), (std::vector<std::uint8_t>{1, 2}));
  EXPECT_GE(next, start + std::chrono::seconds(1));
}

}  // namespace
}  // namespace krx520_emulator
