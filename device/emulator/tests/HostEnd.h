#pragma once

// The host's end of an emulated device's line, driven with plain POSIX calls so that the
// tests of the device don't lean on any code of the library they will later serve.

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace krx520_emulator_test {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Durations as plain numbers, so that a failed comparison prints them readably.
inline long long microsecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}
template <typename Duration>
long long us(Duration duration) {
  return std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
}

inline Bytes concatBytes(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

class HostEnd {
 public:
  explicit HostEnd(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("cannot open " + path);
  }
  ~HostEnd() { ::close(fd_); }
  HostEnd(const HostEnd&) = delete;
  HostEnd& operator=(const HostEnd&) = delete;

  // Answers how many bytes went out.
  std::size_t send(const Bytes& bytes) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    return written < 0 ? 0 : static_cast<std::size_t>(written);
  }

  // Reads until `count` bytes have come, the line is dropped or `timeout` runs out; answers
  // what came.
  Bytes receive(std::size_t count, std::chrono::milliseconds timeout = 3000ms) {
    Bytes got;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (got.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() < 0) break;
      pollfd watched{fd_, POLLIN, 0};
      if (::poll(&watched, 1, static_cast<int>(left.count()) + 1) <= 0) break;
      std::uint8_t buffer[512];
      const std::size_t want = std::min(sizeof buffer, count - got.size());
      const ssize_t n = ::read(fd_, buffer, want);
      if (n <= 0) break;
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }

  // True when not a single byte arrives within `span`.
  bool quietFor(std::chrono::milliseconds span) {
    pollfd watched{fd_, POLLIN, 0};
    return ::poll(&watched, 1, static_cast<int>(span.count())) == 0;
  }

  int waiting() const {
    int count = 0;
    ::ioctl(fd_, FIONREAD, &count);
    return count;
  }

  int descriptor() const { return fd_; }

 private:
  int fd_;
};

}  // namespace krx520_emulator_test
