// The serial port against a pseudo-terminal of its own: the test holds the master end and plays
// the device; the port opens the other end by its name, as it would a real port.

#include "platform/Serial.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "krx_testing/TemporaryFolder.h"
#include "krx_testing/TerminalSettings.h"
#include "platform/SerialPortScan.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A pseudo-terminal pair; the test reads and writes the master end.
class PtyPair {
 public:
  PtyPair() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0)
      throw std::runtime_error("no pseudo-terminal name");
    slavePath_ = name;
  }
  ~PtyPair() { hangUp(); }

  const std::string& slavePath() const { return slavePath_; }
  int master() const { return master_; }

  void hangUp() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  void send(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::write(master_, bytes.data(), bytes.size()));
  }

  // What the port sent, waiting up to `timeout` for `count` bytes.
  std::vector<std::uint8_t> receive(std::size_t count, milliseconds timeout = milliseconds(5000)) {
    std::vector<std::uint8_t> got;
    const auto deadline = Clock::now() + timeout;
    while (got.size() < count && Clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      std::uint8_t chunk[512];
      const ssize_t n = ::read(master_, chunk, std::min(sizeof chunk, count - got.size()));
      if (n <= 0) break;
      got.insert(got.end(), chunk, chunk + n);
    }
    return got;
  }

  termios lineSettings() const {
    // The master end reports the settings of the terminal the port opened.
    termios tio{};
    EXPECT_EQ(0, tcgetattr(master_, &tio));
    return tio;
  }

 private:
  int master_ = -1;
  std::string slavePath_;
};

std::vector<std::uint8_t> everyByteValue() {
  std::vector<std::uint8_t> bytes(256);
  std::iota(bytes.begin(), bytes.end(), 0);
  return bytes;
}

serial::Timeout readTimeout(std::uint32_t constant,
                            std::uint32_t interByte = serial::Timeout::kNone) {
  serial::Timeout t;
  t.readConstant = constant;
  t.interByte = interByte;
  t.writeConstant = 1000;
  return t;
}

long long millisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// Bytes written at the master end reach the port a moment later; waits (up to 5 s) for them.
void waitForWaitingBytes(serial::Serial& port, std::size_t count) {
  const auto deadline = Clock::now() + milliseconds(5000);
  while (port.available() < count && Clock::now() < deadline)
    std::this_thread::sleep_for(milliseconds(1));
}

class SerialTest : public ::testing::Test {
 protected:
  void openPort(serial::Timeout timeout = readTimeout(5000)) {
    port.setPort(pty.slavePath());
    port.setTimeout(timeout);
    port.open();
  }

  PtyPair pty;
  serial::Serial port;
};

// ---------------------------------------------------------------------------------------------
// Bytes on the line

TEST_F(SerialTest, EveryByteValuePassesUnchangedBothWays) {
  // Control characters (0x03 interrupt, 0x0A/0x0D line ends, 0x11/0x13 flow control, 0x04
  // end of file, 0x7F erase) must not be interpreted by either direction of the line.
  openPort();
  const std::vector<std::uint8_t> bytes = everyByteValue();

  EXPECT_EQ(bytes.size(), port.write(bytes.data(), bytes.size()));
  EXPECT_EQ(bytes, pty.receive(bytes.size()));

  pty.send(bytes);
  std::vector<std::uint8_t> got(bytes.size());
  EXPECT_EQ(bytes.size(), port.read(got.data(), got.size()));
  EXPECT_EQ(bytes, got);
}

TEST_F(SerialTest, AvailableCountsWaitingBytesAndReadTakesOnlyWhatIsAsked) {
  openPort();
  EXPECT_EQ(0u, port.available());
  pty.send({0x72, 0x01, 0x09, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12, 0xAA});
  waitForWaitingBytes(port, 10);
  EXPECT_EQ(10u, port.available());

  std::uint8_t frame[9];
  ASSERT_EQ(9u, port.read(frame, 9));
  EXPECT_EQ(0x72, frame[0]);
  EXPECT_EQ(0x12, frame[8]);
  EXPECT_EQ(1u, port.available()) << "the tenth byte stays for the next read";
}

TEST_F(SerialTest, BytesSentBeforeTheOpenAreDropped) {
  // A device that talked before the port was opened must not shift the first frame we read.
  {
    serial::Serial first;
    first.setPort(pty.slavePath());
    first.open();  // put the line in raw mode so the bytes below are kept, not echoed
    pty.send({1, 2, 3});
    waitForWaitingBytes(first, 3);
  }
  openPort();
  EXPECT_EQ(0u, port.available());
}

// ---------------------------------------------------------------------------------------------
// Time-outs

TEST_F(SerialTest, ReadEndsWithWhatCameWhenTheTimeRunsOut) {
  openPort(readTimeout(150));
  std::uint8_t buffer[9];

  auto start = Clock::now();
  EXPECT_EQ(0u, port.read(buffer, 9)) << "nothing came";
  EXPECT_GE(millisecondsSince(start), 150);
  EXPECT_LT(millisecondsSince(start), 5000);

  pty.send({7, 8, 9, 10});
  waitForWaitingBytes(port, 4);
  start = Clock::now();
  EXPECT_EQ(4u, port.read(buffer, 9)) << "a part of a frame";
  EXPECT_GE(millisecondsSince(start), 100);
  EXPECT_EQ(10, buffer[3]);
}

TEST_F(SerialTest, InterByteTimeEndsAReadOnceBytesStopComing) {
  openPort(readTimeout(20000, 30));
  pty.send({1, 2, 3});
  std::uint8_t buffer[9];
  const auto start = Clock::now();
  EXPECT_EQ(3u, port.read(buffer, 9));
  EXPECT_LT(millisecondsSince(start), 10000) << "the 20 s total must not have been waited";
}

TEST_F(SerialTest, WithoutTimeOutsAReadTakesOnlyWhatIsWaiting) {
  openPort(serial::Timeout{});
  std::uint8_t buffer[9];
  EXPECT_EQ(0u, port.read(buffer, 9));
}

TEST_F(SerialTest, CloseWakesAReadThatIsWaiting) {
  // The reader must be inside its read when the port closes; a busy machine may start it late,
  // so the close comes later on each try until the read was under way.
  bool readWasWaiting = false;
  for (int pause = 50; pause <= 3200 && !readWasWaiting; pause *= 4) {
    openPort(readTimeout(60000));
    std::size_t got = 99;
    std::thread reader([&] {
      std::uint8_t buffer[9];
      try {
        got = port.read(buffer, 9);
        readWasWaiting = true;
      } catch (const serial::PortNotOpenedException&) {
        // closed before the read began: try again
      }
    });
    std::this_thread::sleep_for(milliseconds(pause));
    const auto start = Clock::now();
    port.close();
    reader.join();
    EXPECT_LT(millisecondsSince(start), 10000);
    if (readWasWaiting) {
      EXPECT_EQ(0u, got);
    }
    EXPECT_FALSE(port.isOpen());
  }
  EXPECT_TRUE(readWasWaiting);
}

// ---------------------------------------------------------------------------------------------
// Waiting for a number of bytes

// How many times the calling thread has blocked so far: a wait that looks again and again never
// does. Unlike the thread's CPU time, which a loaded machine inflates, this tells a wait that
// sleeps from one that spins under any load.
long timesBlocked() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

TEST_F(SerialTest, WaitForBytesAnswersWhenEnoughHaveComeOrTheTimeRunsOut) {
  openPort();
  auto start = Clock::now();
  EXPECT_EQ(0u, port.waitForBytes(9, 50));
  EXPECT_GE(millisecondsSince(start), 50);

  // Part of a frame: the wait sleeps while the rest is missing instead of looking again and
  // again, and ends with what came when the time runs out.
  pty.send({1, 2, 3, 4});
  waitForWaitingBytes(port, 4);
  const long blockedBefore = timesBlocked();
  start = Clock::now();
  EXPECT_EQ(4u, port.waitForBytes(9, 300));
  EXPECT_GE(millisecondsSince(start), 300);
  EXPECT_GT(timesBlocked() - blockedBefore, 0) << "spun while part of the bytes waited";

  std::thread device([&] {
    std::this_thread::sleep_for(milliseconds(30));
    pty.send({5, 6, 7, 8, 9, 10});
  });
  start = Clock::now();
  EXPECT_EQ(10u, port.waitForBytes(9, 60000));
  EXPECT_LT(millisecondsSince(start), 10000);
  device.join();
  EXPECT_EQ(10u, port.waitForBytes(0, 0)) << "nothing is read by waiting";
}

TEST_F(SerialTest, CloseWakesAWaitForBytesAndAHangUpIsAnError) {
  // Nothing waiting (the port wakes the wait) and part waiting (a sleep wakes it).
  for (const std::size_t present : {0u, 3u}) {
    SCOPED_TRACE(present);
    PtyPair line;
    serial::Serial p;
    p.setPort(line.slavePath());
    p.open();
    line.send(std::vector<std::uint8_t>(present, 0x55));
    waitForWaitingBytes(p, present);
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
      try {
        p.waitForBytes(1000000, 60000);
      } catch (const serial::PortNotOpenedException&) {
        // closed before the wait began
      }
      returned = true;
    });
    std::this_thread::sleep_for(milliseconds(50));
    const auto start = Clock::now();
    p.close();
    waiter.join();
    EXPECT_TRUE(returned);
    EXPECT_LT(millisecondsSince(start), 10000);
  }

  openPort();
  std::atomic<bool> failed{false};
  std::thread waiter([&] {
    try {
      port.waitForBytes(9, 60000);
    } catch (const serial::IOException&) {
      failed = true;
    }
  });
  std::this_thread::sleep_for(milliseconds(50));
  const auto start = Clock::now();
  pty.hangUp();
  waiter.join();
  EXPECT_TRUE(failed);
  EXPECT_LT(millisecondsSince(start), 10000);
}

// ---------------------------------------------------------------------------------------------
// Settings

TEST_F(SerialTest, OpensRawAt115200EightNoneOneWithoutFlowControl) {
  openPort();
  const termios tio = pty.lineSettings();
  EXPECT_EQ(static_cast<speed_t>(B115200), cfgetospeed(&tio));
  EXPECT_EQ(static_cast<tcflag_t>(CS8), tio.c_cflag & CSIZE);
  EXPECT_EQ(0u, tio.c_cflag & (PARENB | CSTOPB | CRTSCTS));
  EXPECT_EQ(0u, tio.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT));
  EXPECT_EQ(0u, tio.c_oflag & OPOST);
  EXPECT_EQ(0u, tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
  EXPECT_EQ(0, tio.c_cc[VTIME]) << "no time-out in the driver: the port keeps its own";
}

TEST_F(SerialTest, SettingsMadeWhileClosedTakeEffectAtTheNextOpen) {
  // A pseudo-terminal keeps 8 data bits without parity whatever is asked, so speed and stop
  // bits are what shows here.
  port.setBaudrate(9600);
  port.setStopBits(serial::StopBits::Two);
  port.setByteSize(serial::ByteSize::Seven);
  port.setParity(serial::Parity::Even);
  EXPECT_EQ(9600u, port.getBaudrate());
  openPort();
  termios tio = pty.lineSettings();
  EXPECT_EQ(static_cast<speed_t>(B9600), cfgetospeed(&tio));
  EXPECT_EQ(static_cast<tcflag_t>(CSTOPB), tio.c_cflag & CSTOPB);

  // Made while open: at once.
  port.setBaudrate(115200);
  port.setStopBits(serial::StopBits::One);
  tio = pty.lineSettings();
  EXPECT_EQ(static_cast<speed_t>(B115200), cfgetospeed(&tio));
  EXPECT_EQ(0u, tio.c_cflag & CSTOPB);
}

TEST_F(SerialTest, ALineSpeedTheSystemDoesNotOfferIsRefusedAndChangesNothing) {
  EXPECT_THROW(port.setBaudrate(12345), std::invalid_argument);
  EXPECT_THROW(port.setBaudrate(0), std::invalid_argument);
  EXPECT_EQ(115200u, port.getBaudrate());
}

// ---------------------------------------------------------------------------------------------
// Opening, closing and misuse

TEST_F(SerialTest, ASecondOpenOfTheSamePortFailsUntilTheFirstCloses) {
  openPort();
  serial::Serial other;
  other.setPort(pty.slavePath());
  EXPECT_THROW(other.open(), serial::IOException);
  EXPECT_FALSE(other.isOpen());
  port.close();
  EXPECT_NO_THROW(other.open());
  EXPECT_TRUE(other.isOpen());
}

TEST_F(SerialTest, OperationsOnAClosedPortThrowPortNotOpened) {
  std::uint8_t byte = 0;
  EXPECT_FALSE(port.isOpen());
  EXPECT_THROW(port.available(), serial::PortNotOpenedException);
  EXPECT_THROW(port.read(&byte, 1), serial::PortNotOpenedException);
  EXPECT_THROW(port.write(&byte, 1), serial::PortNotOpenedException);
  EXPECT_THROW(port.waitForBytes(1, 0), serial::PortNotOpenedException);
  EXPECT_NO_THROW(port.close()) << "closing a closed port does nothing";

  openPort();
  port.close();
  EXPECT_THROW(port.read(&byte, 1), serial::PortNotOpenedException);
}

TEST_F(SerialTest, OpenRefusesMissingNamesOpenPortsAndFilesThatAreNotPorts) {
  EXPECT_THROW(port.open(), serial::SerialException) << "no port name";

  struct Case {
    const char* path;
    int errorNumber;
  };
  const Case cases[] = {{"/dev/krx-no-such-port", ENOENT}, {"/dev/null", ENOTTY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    serial::Serial p;
    p.setPort(c.path);
    try {
      p.open();
      ADD_FAILURE() << "opened";
    } catch (const serial::IOException& e) {
      EXPECT_EQ(c.errorNumber, e.errorNumber());
      EXPECT_NE(std::string::npos, std::string(e.what()).find(c.path));
    }
    EXPECT_FALSE(p.isOpen());
  }

  openPort();
  EXPECT_THROW(port.open(), serial::SerialException) << "already open";
  EXPECT_THROW(port.setPort("/dev/ttyS0"), serial::SerialException) << "renaming an open port";
  EXPECT_EQ(pty.slavePath(), port.getPort());
  EXPECT_TRUE(port.isOpen());
}

TEST_F(SerialTest, AHangUpOfTheOtherEndIsAnErrorNotAHang) {
  openPort(readTimeout(60000));
  std::atomic<bool> readFailed{false};
  std::thread reader([&] {
    std::uint8_t buffer[9];
    try {
      port.read(buffer, 9);
    } catch (const serial::IOException&) {
      readFailed = true;
    }
  });
  std::this_thread::sleep_for(milliseconds(50));
  const auto start = Clock::now();
  pty.hangUp();
  reader.join();
  EXPECT_TRUE(readFailed);
  EXPECT_LT(millisecondsSince(start), 10000);

  std::uint8_t byte = 0;
  EXPECT_THROW(port.available(), serial::IOException);
  EXPECT_THROW(port.read(&byte, 1), serial::IOException);
  EXPECT_THROW(port.write(&byte, 1), serial::IOException);
  EXPECT_NO_THROW(port.close());
}

// AddressSanitizer's runtime opens a pipe of its own to look at memory while it checks a type,
// as the exception of a failed open is made: a process held to its descriptors starves it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerNeedsDescriptors = true;
#else
constexpr bool kSanitizerNeedsDescriptors = false;
#endif

// Holds the process to the descriptors it has open now and `more`, until it goes out of scope.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(int more) {
    EXPECT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved_));
    // The lowest free descriptor: the next one opened takes it.
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit limited = saved_;
    limited.rlim_cur = static_cast<rlim_t>(lowestFree + more);
    EXPECT_EQ(0, setrlimit(RLIMIT_NOFILE, &limited));
  }
  ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;

 private:
  rlimit saved_{};
};

// The port leaves the line's settings as it found them, whichever way it lets the line go: a
// close (after a setting was changed while open), its destructor, an open that fails after it
// made the line raw. Bytes written just before a close still leave.
TEST_F(SerialTest, TheLineGetsBackTheSettingsItHadBeforeTheOpen) {
  // Another program's settings: cooked at 2400 baud, reads of at least 3 characters.
  termios found = pty.lineSettings();
  cfsetispeed(&found, B2400);
  cfsetospeed(&found, B2400);
  found.c_cc[VMIN] = 3;
  ASSERT_EQ(0, tcsetattr(pty.master(), TCSANOW, &found));
  found = pty.lineSettings();
  ASSERT_EQ(static_cast<speed_t>(B2400), cfgetospeed(&found));
  ASSERT_NE(0u, found.c_lflag & ICANON);

  const std::vector<std::uint8_t> bytes = {0x77, 0x01, 0x28, 0x00, 0x00};
  struct Case {
    const char* what;
    std::function<void()> openAndLetGo;
  };
  std::vector<Case> cases = {
      {"close",
       [&] {
         openPort();
         port.setBaudrate(9600);
         ASSERT_EQ(bytes.size(), port.write(bytes.data(), bytes.size()));
         port.close();
         EXPECT_EQ(bytes, pty.receive(bytes.size())) << "the bytes written stay";
       }},
      {"the destructor",
       [&] {
         serial::Serial other;
         other.setPort(pty.slavePath());
         other.open();
       }},
  };
  const auto openFailingAfterTheSettings = [&] {
    // Room for the port's descriptor, none for the one that wakes its waits.
    const DescriptorLimit limit(1);
    serial::Serial other;
    other.setPort(pty.slavePath());
    try {
      other.open();
      ADD_FAILURE() << "opened";
    } catch (const serial::IOException& e) {
      EXPECT_EQ(EMFILE, e.errorNumber());
    }
    EXPECT_FALSE(other.isOpen());
  };
  if (!kSanitizerNeedsDescriptors) {
    cases.push_back(
        {"an open that fails after the settings were made", openFailingAfterTheSettings});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.openAndLetGo();
    krx_testing::expectSameTerminalSettings(found, pty.lineSettings());
  }
}

TEST_F(SerialTest, ReadsWritesAndCloseFromSeveralThreads) {
  // The device echoes every byte; one thread writes frames, another reads them back, a third
  // asks how many are waiting; the port is closed while they may still run.
  openPort(readTimeout(50));
  std::atomic<bool> stopEcho{false};
  std::thread echo([&] {
    while (!stopEcho) {
      pollfd p{pty.master(), POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      std::uint8_t chunk[256];
      const ssize_t n = ::read(pty.master(), chunk, sizeof chunk);
      if (n <= 0) break;
      if (::write(pty.master(), chunk, n) != n) break;
    }
  });

  constexpr int kFrames = 200;
  std::vector<std::uint8_t> sent;
  for (int f = 0; f < kFrames; ++f) {
    for (int b = 0; b < 9; ++b) sent.push_back(static_cast<std::uint8_t>(f * 9 + b));
  }
  std::thread writer([&] {
    for (int f = 0; f < kFrames; ++f) port.write(sent.data() + f * 9, 9);
  });
  std::atomic<bool> stopCounting{false};
  std::thread counter([&] {
    while (!stopCounting) {
      try {
        port.available();
      } catch (const serial::SerialException&) {
        break;
      }
    }
  });
  std::vector<std::uint8_t> received(sent.size());
  std::size_t got = 0;
  const auto deadline = Clock::now() + milliseconds(20000);
  while (got < received.size() && Clock::now() < deadline) {
    got += port.read(received.data() + got, received.size() - got);
  }
  writer.join();
  EXPECT_EQ(sent, received);

  port.close();
  stopCounting = true;
  counter.join();
  stopEcho = true;
  echo.join();
}

// ---------------------------------------------------------------------------------------------
// The list of ports

TEST(SerialPortList, ATestCanStandInTheListOfPorts) {
  const std::vector<serial::PortInfo> fake = {{"COM3", "emulated device", "KRX520 emulator"}};
  serial::PortLister previous = serial::setPortLister([&] { return fake; });
  const std::vector<serial::PortInfo> listed = serial::list_ports();
  ASSERT_EQ(1u, listed.size());
  EXPECT_EQ("COM3", listed[0].port);
  EXPECT_EQ("emulated device", listed[0].description);
  EXPECT_EQ("KRX520 emulator", listed[0].hardwareId);
  serial::setPortLister(previous);
  EXPECT_NO_THROW(serial::list_ports());
}

// A kernel tty class folder laid out as Linux lays it out: each entry's "device" link leads
// into the device tree, where USB devices carry their vendor and product.
class FakeTtyTree {
 public:
  FakeTtyTree() { folder("class/tty"); }

  std::string path(const std::string& relative) const { return root_.file(relative); }

  void folder(const std::string& relative) { std::filesystem::create_directories(path(relative)); }
  void attribute(const std::string& relative, const std::string& value) {
    std::ofstream(path(relative)) << value << "\n";
  }
  // class/tty/<name>, with a device link to `device` (none when empty).
  void tty(const std::string& name, const std::string& device) {
    folder("class/tty/" + name);
    if (!device.empty()) {
      folder(device);
      std::filesystem::create_directory_symlink(path(device),
                                                path("class/tty/" + name + "/device"));
    }
  }

 private:
  krx_testing::TemporaryFolder root_;
};

TEST(SerialPortList, ScanFindsUsbAcmAndRealUartsOnly) {
  FakeTtyTree t;
  // A USB serial adapter: tty device under the interface under the USB device.
  t.tty("ttyUSB0", "devices/usb1/1-1/1-1:1.0/ttyUSB0");
  t.attribute("devices/usb1/1-1/idVendor", "0403");
  t.attribute("devices/usb1/1-1/idProduct", "6001");
  t.attribute("devices/usb1/1-1/manufacturer", "Zelquor");
  t.attribute("devices/usb1/1-1/product", "KRX520");
  t.attribute("devices/usb1/1-1/serial", "A1B2");
  // A USB modem-class device without a product name: the interface is the tty's device.
  t.tty("ttyACM0", "devices/usb2/2-1/2-1:1.0");
  t.attribute("devices/usb2/2-1/idVendor", "2341");
  t.attribute("devices/usb2/2-1/idProduct", "0043");
  // On-board UARTs: one the kernel found (type 4, a 16550A), one it only registered (type 0).
  t.tty("ttyS0", "devices/platform/serial8250");
  t.attribute("class/tty/ttyS0/type", "4");
  t.attribute("class/tty/ttyS0/port", "0x3F8");
  t.attribute("class/tty/ttyS0/irq", "4");
  t.tty("ttyS1", "devices/platform/serial8250");
  t.attribute("class/tty/ttyS1/type", "0");
  // A virtual console and a device without a UART type.
  t.tty("tty1", "");
  t.tty("ttyXYZ0", "devices/virtual/xyz");

  const std::vector<serial::PortInfo> ports = serial::scanPorts(t.path("class/tty"), "/dev");
  ASSERT_EQ(3u, ports.size());
  EXPECT_EQ("/dev/ttyACM0", ports[0].port);
  EXPECT_EQ("ttyACM0", ports[0].description);
  EXPECT_EQ("USB VID:PID=2341:0043", ports[0].hardwareId);
  EXPECT_EQ("/dev/ttyS0", ports[1].port);
  EXPECT_EQ("UART port=0x3F8 irq=4", ports[1].hardwareId);
  EXPECT_EQ("/dev/ttyUSB0", ports[2].port);
  EXPECT_EQ("Zelquor KRX520", ports[2].description);
  EXPECT_EQ("USB VID:PID=0403:6001 SER=A1B2", ports[2].hardwareId);

  EXPECT_TRUE(serial::scanPorts(t.path("no-such-folder"), "/dev").empty());
}

}  // namespace
