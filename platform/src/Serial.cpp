#include "platform/Serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>

#include "SerialBaudRates.h"

namespace serial {

// ---------------------------------------------------------------------------------------------
// Exceptions

SerialException::SerialException(std::string message) : message_(std::move(message)) {}

const char* SerialException::what() const noexcept { return message_.c_str(); }

namespace {

std::string ioMessage(const std::string& operation, const std::string& port, int errorNumber) {
  std::string text = "serial port " + port + ": " + operation + " failed";
  text +=
      errorNumber != 0 ? ": " + std::string(std::strerror(errorNumber)) : ": the other end hung up";
  return text;
}

}  // namespace

IOException::IOException(const std::string& operation, const std::string& port, int errorNumber)
    : SerialException(ioMessage(operation, port, errorNumber)), errorNumber_(errorNumber) {}

int IOException::errorNumber() const noexcept { return errorNumber_; }

PortNotOpenedException::PortNotOpenedException(const std::string& operation)
    : SerialException("serial port not open: " + operation) {}

// ---------------------------------------------------------------------------------------------
// The port

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
  std::uint32_t baudrate = 115200;
  ByteSize byteSize = ByteSize::Eight;
  Parity parity = Parity::None;
  StopBits stopBits = StopBits::One;
  Timeout timeout;
};

// Raw mode: frames carry bytes such as 0x03, 0x0A, 0x0D, 0x11 and 0x13, so no byte may be
// taken as a signal, a line end or a flow-control character, in either direction.
void applySettings(int fd, const Settings& s, const std::string& port) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    throw IOException("reading the line settings", port, errno);
  }
  cfmakeraw(&tio);
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  tio.c_cflag |= CLOCAL | CREAD;
  switch (s.byteSize) {
    case ByteSize::Five:
      tio.c_cflag |= CS5;
      break;
    case ByteSize::Six:
      tio.c_cflag |= CS6;
      break;
    case ByteSize::Seven:
      tio.c_cflag |= CS7;
      break;
    case ByteSize::Eight:
      tio.c_cflag |= CS8;
      break;
  }
  if (s.parity == Parity::Odd) tio.c_cflag |= PARENB | PARODD;
  if (s.parity == Parity::Even) tio.c_cflag |= PARENB;
  if (s.stopBits == StopBits::Two) tio.c_cflag |= CSTOPB;
  // With the descriptor non-blocking, VMIN 1 makes a read with nothing waiting fail with
  // EAGAIN, so that a read of 0 bytes means only one thing: the line hung up. The time-outs
  // are ours, kept with poll().
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  const speed_t speed = speedOfBaudrate(s.baudrate);
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    throw IOException("applying the line settings", port, errno);
  }
}

// Puts back the settings a port had when it was opened. At once and without waiting for the
// output to drain, so that a close never blocks; the bytes written stay queued for the line. A
// line that refuses them (one that hung up) is let go all the same.
void restoreFoundSettings(int fd, const termios& found) { tcsetattr(fd, TCSANOW, &found); }

// Milliseconds from now to `deadline`, rounded up so that a wait never ends before it.
int millisecondsUntil(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(ms, 1 << 30));
}

Clock::time_point deadlineAfter(std::uint32_t constant, std::uint32_t perByte, std::size_t size) {
  // 64 bits: the largest constant plus the largest per-byte time of a large transfer can't wrap.
  const unsigned long long total = constant + static_cast<unsigned long long>(perByte) * size;
  const unsigned long long capped = std::min<unsigned long long>(total, 1ull << 40);
  return Clock::now() + std::chrono::milliseconds(capped);
}

}  // namespace

class Serial::Impl {
 public:
  // Lock order: readMutex or writeMutex, then descriptorMutex, then settingsMutex.
  std::mutex readMutex;
  std::mutex writeMutex;
  // Shared by every operation that uses the descriptor, exclusive to open and close, so the
  // descriptor is never closed (and its number reused) under a read or a write.
  mutable std::shared_mutex descriptorMutex;
  int fd = -1;
  int wakeFd = -1;  // signalled by close so that waiting reads and writes give up at once
  // The line settings the port had when it was opened; they are put back when it closes, so
  // that a terminal tried as a port is left as it was found.
  termios foundSettings{};
  mutable std::mutex settingsMutex;
  std::string port;
  Settings settings;

  std::string portName() const {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return port;
  }

  // Settings changed while open take effect at once; a setting the system refuses leaves
  // the stored settings as they were.
  template <typename Change>
  void changeSettings(Change change) {
    std::shared_lock<std::shared_mutex> descriptor(descriptorMutex);
    std::lock_guard<std::mutex> lock(settingsMutex);
    Settings next = settings;
    change(next);
    if (fd >= 0) applySettings(fd, next, port);
    settings = next;
  }

  // Waits until `fd` is ready for `events`, `deadline` passes or close is under way; answers
  // whether the descriptor is ready (a hang-up counts as ready: the next call reports it).
  bool waitReady(short events, Clock::time_point deadline, const char* operation) {
    for (;;) {
      pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
      const int n = ::poll(fds, 2, millisecondsUntil(deadline));
      if (n < 0) {
        if (errno == EINTR) continue;
        throw IOException(operation, portName(), errno);
      }
      if (fds[1].revents != 0) return false;
      if (fds[0].revents != 0) return true;
      if (Clock::now() >= deadline) return false;
    }
  }

  // Bytes received and not read yet; the caller holds descriptorMutex with the port open.
  std::size_t waitingBytes() {
    int count = 0;
    if (ioctl(fd, FIONREAD, &count) != 0) {
      // A hung-up terminal refuses every request with EIO: that is how a lost device shows.
      throw IOException("counting waiting bytes", portName(), errno);
    }
    return count > 0 ? static_cast<std::size_t>(count) : 0;
  }

  // How long one character takes on the line: a start bit, the data bits, the parity bit and
  // the stop bits at the current rate.
  std::chrono::nanoseconds characterTime() const {
    std::lock_guard<std::mutex> lock(settingsMutex);
    const long long bits = 1 + static_cast<int>(settings.byteSize) +
                           (settings.parity == Parity::None ? 0 : 1) +
                           (settings.stopBits == StopBits::Two ? 2 : 1);
    return std::chrono::nanoseconds(bits * 1000000000LL / settings.baudrate);
  }

  // Sleeps until `until` unless close is under way; answers false when close woke it.
  bool sleepUnlessClosing(Clock::time_point until) {
    for (;;) {
      const auto left = std::max(until - Clock::now(), Clock::duration::zero());
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      const timespec relative{static_cast<time_t>(ns / 1000000000),
                              static_cast<long>(ns % 1000000000)};
      pollfd wake{wakeFd, POLLIN, 0};
      const int n = ::ppoll(&wake, 1, &relative, nullptr);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw IOException("waiting for bytes", portName(), errno);
      return n == 0;
    }
  }

  void closeDescriptors() {
    restoreFoundSettings(fd, foundSettings);
    ioctl(fd, TIOCNXCL);
    const int result = ::close(fd);
    const int closeError = errno;
    ::close(wakeFd);
    fd = -1;
    wakeFd = -1;
    // Linux releases the descriptor even when close reports an error; the port is closed.
    if (result != 0 && closeError != EINTR) {
      throw IOException("close", portName(), closeError);
    }
  }
};

Serial::Serial() : impl_(std::make_unique<Impl>()) {}

Serial::~Serial() {
  try {
    close();
  } catch (...) {
    // Nothing a destructor can do about a failing close; the descriptor is released anyway.
  }
}

void Serial::setPort(const std::string& port) {
  std::shared_lock<std::shared_mutex> descriptor(impl_->descriptorMutex);
  if (impl_->fd >= 0) {
    throw SerialException("serial port " + impl_->portName() +
                          " is open: close it before naming another port");
  }
  std::lock_guard<std::mutex> lock(impl_->settingsMutex);
  impl_->port = port;
}

std::string Serial::getPort() const { return impl_->portName(); }

void Serial::setBaudrate(std::uint32_t baudrate) {
  speedOfBaudrate(baudrate);  // throws std::invalid_argument for a rate the system doesn't offer
  impl_->changeSettings([&](Settings& s) { s.baudrate = baudrate; });
}

void Serial::setByteSize(ByteSize byteSize) {
  impl_->changeSettings([&](Settings& s) { s.byteSize = byteSize; });
}

void Serial::setParity(Parity parity) {
  impl_->changeSettings([&](Settings& s) { s.parity = parity; });
}

void Serial::setStopBits(StopBits stopBits) {
  impl_->changeSettings([&](Settings& s) { s.stopBits = stopBits; });
}

void Serial::setTimeout(const Timeout& timeout) {
  impl_->changeSettings([&](Settings& s) { s.timeout = timeout; });
}

std::uint32_t Serial::getBaudrate() const {
  std::lock_guard<std::mutex> lock(impl_->settingsMutex);
  return impl_->settings.baudrate;
}

Timeout Serial::getTimeout() const {
  std::lock_guard<std::mutex> lock(impl_->settingsMutex);
  return impl_->settings.timeout;
}

void Serial::open() {
  std::unique_lock<std::shared_mutex> descriptor(impl_->descriptorMutex);
  std::lock_guard<std::mutex> lock(impl_->settingsMutex);
  const std::string& port = impl_->port;
  if (port.empty()) throw SerialException("serial port: open without a port name");
  if (impl_->fd >= 0) throw SerialException("serial port " + port + " is already open");

  // O_NOCTTY: a port must never become this process's controlling terminal.
  const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw IOException("open", port, errno);
  bool settingsFound = false;
  try {
    // Exclusive in two ways: the advisory lock keeps out every other opener that asks for it
    // (another Serial in this or another process, whatever its rights), TIOCEXCL keeps out
    // any later open by a program without special rights.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      throw IOException("open (the port is in use)", port, errno);
    }
    if (!isatty(fd)) throw IOException("open (not a serial port)", port, ENOTTY);
    if (ioctl(fd, TIOCEXCL) != 0) throw IOException("open (exclusive use)", port, errno);
    if (tcgetattr(fd, &impl_->foundSettings) != 0) {
      throw IOException("reading the line settings", port, errno);
    }
    settingsFound = true;
    applySettings(fd, impl_->settings, port);
    // Bytes the device sent before this open belong to no request of ours.
    tcflush(fd, TCIFLUSH);
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) throw IOException("open", port, errno);
    impl_->fd = fd;
    impl_->wakeFd = wakeFd;
  } catch (...) {
    if (settingsFound) restoreFoundSettings(fd, impl_->foundSettings);
    ioctl(fd, TIOCNXCL);
    ::close(fd);
    throw;
  }
}

bool Serial::isOpen() const {
  std::shared_lock<std::shared_mutex> descriptor(impl_->descriptorMutex);
  return impl_->fd >= 0;
}

void Serial::close() {
  {
    // Wake reads and writes that are waiting, so that they let go of the descriptor now rather
    // than at the end of their time-outs.
    std::shared_lock<std::shared_mutex> descriptor(impl_->descriptorMutex);
    if (impl_->fd < 0) return;
    const std::uint64_t one = 1;
    if (::write(impl_->wakeFd, &one, sizeof one) < 0) {
      // The counter can't overflow with one write per close; nothing to do.
    }
  }
  std::unique_lock<std::shared_mutex> descriptor(impl_->descriptorMutex);
  if (impl_->fd < 0) return;  // another thread closed it meanwhile
  impl_->closeDescriptors();
}

std::size_t Serial::available() {
  std::shared_lock<std::shared_mutex> descriptor(impl_->descriptorMutex);
  if (impl_->fd < 0) throw PortNotOpenedException("available");
  return impl_->waitingBytes();
}

std::size_t Serial::waitForBytes(std::size_t count, std::uint32_t timeoutMs) {
  std::shared_lock<std::shared_mutex> descriptor(impl_->descriptorMutex);
  if (impl_->fd < 0) throw PortNotOpenedException("waitForBytes");
  const Clock::time_point deadline = deadlineAfter(timeoutMs, 0, 0);
  const std::chrono::nanoseconds characterTime = impl_->characterTime();
  for (;;) {
    const std::size_t waiting = impl_->waitingBytes();
    const Clock::time_point now = Clock::now();
    if (waiting >= count || now >= deadline) return waiting;
    if (waiting == 0) {
      // Nothing yet: the port itself wakes us at the first byte. A hang-up also makes it
      // ready, and the next count reports it.
      if (!impl_->waitReady(POLLIN, deadline, "waiting for bytes")) return impl_->waitingBytes();
    } else {
      // Part of them: the port would report ready at once and again, so sleep for the time the
      // rest take on the line instead, at least a character's time.
      const auto rest = characterTime * static_cast<long long>(count - waiting);
      if (!impl_->sleepUnlessClosing(std::min<Clock::time_point>(deadline, now + rest)))
        return impl_->waitingBytes();
    }
  }
}

std::size_t Serial::read(std::uint8_t* buffer, std::size_t size) {
  std::lock_guard<std::mutex> reading(impl_->readMutex);
  std::shared_lock<std::shared_mutex> descriptor(impl_->descriptorMutex);
  if (impl_->fd < 0) throw PortNotOpenedException("read");
  if (size == 0) return 0;
  const Timeout timeout = getTimeout();
  const Clock::time_point deadline =
      deadlineAfter(timeout.readConstant, timeout.readMultiplier, size);

  std::size_t got = 0;
  Clock::time_point lastByte{};
  while (got < size) {
    const ssize_t n = ::read(impl_->fd, buffer + got, size - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      lastByte = Clock::now();
      continue;
    }
    if (n == 0) {
      // End of file on a terminal: the other end hung up. Bytes already taken are handed over
      // first; the next call reports the hang-up.
      if (got > 0) break;
      throw IOException("read", impl_->portName(), 0);
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      if (got > 0) break;
      throw IOException("read", impl_->portName(), errno);
    }
    Clock::time_point until = deadline;
    if (got > 0 && timeout.interByte != Timeout::kNone) {
      until = std::min(until, lastByte + std::chrono::milliseconds(timeout.interByte));
    }
    if (Clock::now() >= until || !impl_->waitReady(POLLIN, until, "read")) break;
  }
  return got;
}

std::size_t Serial::write(const std::uint8_t* data, std::size_t size) {
  std::lock_guard<std::mutex> writing(impl_->writeMutex);
  std::shared_lock<std::shared_mutex> descriptor(impl_->descriptorMutex);
  if (impl_->fd < 0) throw PortNotOpenedException("write");
  if (size == 0) return 0;
  const Timeout timeout = getTimeout();
  const Clock::time_point deadline =
      deadlineAfter(timeout.writeConstant, timeout.writeMultiplier, size);

  std::size_t sent = 0;
  while (sent < size) {
    const ssize_t n = ::write(impl_->fd, data + sent, size - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      throw IOException("write", impl_->portName(), errno);
    }
    if (Clock::now() >= deadline || !impl_->waitReady(POLLOUT, deadline, "write")) break;
  }
  return sent;
}

}  // namespace serial
