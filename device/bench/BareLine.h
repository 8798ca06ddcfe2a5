#pragma once
// The peer of the device benchmarks: register reads written and their replies read straight
// from the emulated device's pseudo-terminal, with nothing in between, the most any host gets
// from the line.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace krx520_bench {

class BareLine {
 public:
  explicit BareLine(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY)) {
    termios tio{};
    if (fd_ < 0 || tcgetattr(fd_, &tio) != 0) std::abort();
    cfmakeraw(&tio);
    if (tcsetattr(fd_, TCSANOW, &tio) != 0) std::abort();
  }
  ~BareLine() { ::close(fd_); }
  BareLine(const BareLine&) = delete;
  BareLine& operator=(const BareLine&) = delete;

  // One read of `address` in `module`: the reply's value.
  std::uint32_t read(std::uint8_t module, std::uint16_t address) {
    const std::uint8_t request[9] = {'r',
                                     module,
                                     static_cast<std::uint8_t>(address & 0xFF),
                                     static_cast<std::uint8_t>(address >> 8),
                                     0,
                                     0,
                                     0,
                                     0,
                                     0};
    if (::write(fd_, request, sizeof request) != static_cast<ssize_t>(sizeof request)) std::abort();
    std::uint8_t reply[9];
    std::size_t got = 0;
    while (got < sizeof reply) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) std::abort();
      const ssize_t n = ::read(fd_, reply + got, sizeof reply - got);
      if (n <= 0) std::abort();
      got += static_cast<std::size_t>(n);
    }
    return static_cast<std::uint32_t>(reply[5]) | static_cast<std::uint32_t>(reply[6]) << 8 |
           static_cast<std::uint32_t>(reply[7]) << 16 | static_cast<std::uint32_t>(reply[8]) << 24;
  }

 private:
  int fd_;
};

}  // namespace krx520_bench
