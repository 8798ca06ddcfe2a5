// Connecting to the emulated device: the candidate ports and their order, the lines printed on
// standard output, the attempt on each port, the connection test and disconnecting. Present
// ports are emulated devices, reached through the library's port lister under names of the
// test's choosing (links in a temporary folder).

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "krx520_emulator/RegisterMap.h"
#include "krx_testing/TemporaryFolder.h"
#include "krx_testing/TerminalSettings.h"
#include "krx_testing/krx520_device_library/DeviceTestSupport.h"
#include "platform/Serial.h"

namespace krx520_device_test {
namespace {

using krx520_device_library::test_hooks::SerialPortDescription;
using krx520_device_library::test_hooks::setSerialPortLister;

constexpr std::uint32_t kAnotherIdentification = 0x12345678u;

// The lines a piece of work prints on standard output.
class CapturedOutput {
 public:
  explicit CapturedOutput(const std::string& file) {
    std::cout.flush();
    std::fflush(stdout);
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    saved_ = ::dup(STDOUT_FILENO);
    if (fd_ < 0 || saved_ < 0 || ::dup2(fd_, STDOUT_FILENO) < 0) {
      throw std::runtime_error("cannot capture standard output");
    }
    path_ = file;
  }
  ~CapturedOutput() { restore(); }

  std::vector<std::string> lines() {
    restore();
    std::ifstream in(path_);
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::cout.flush();
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    ::close(fd_);
    saved_ = -1;
  }

  std::string path_;
  int fd_ = -1;
  int saved_ = -1;
};

// Threads of this process: the emulators' and, while one runs, the polling thread.
std::size_t threadCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// The thread count once it has come to `expected`, or as it stands after two seconds. A joined
// thread leaves /proc/self/task a moment after the join returns, so a count taken at once may
// still list it on a loaded machine.
std::size_t threadCountSettledAt(std::size_t expected) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  std::size_t count = threadCount();
  while (count != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    count = threadCount();
  }
  return count;
}

// Whether nobody holds `port` open: the serial layer opens ports exclusively.
bool isFree(const std::string& port) {
  serial::Serial probe;
  probe.setPort(port);
  try {
    probe.open();
  } catch (const serial::SerialException&) {
    return false;
  }
  probe.close();
  return true;
}

class Connection : public ::testing::Test {
 protected:
  Connection() {
    useOwnButtonEvent();
    device = std::make_unique<KRX520Device>();
  }
  ~Connection() override { setSerialPortLister(nullptr); }

  // Makes the system list `ports` as its present serial ports, in this order.
  void listPorts(const std::vector<std::string>& ports) {
    setSerialPortLister([ports] {
      std::vector<SerialPortDescription> list;
      for (const std::string& port : ports) list.push_back({port, "emulated", "pty"});
      return list;
    });
  }

  // A name for `emulator`'s port in the test's folder.
  std::string nameFor(const EmulatedDevice& emulator, const std::string& name) {
    const std::string path = folder.file(name);
    std::filesystem::create_symlink(emulator.portName(), path);
    return path;
  }

  // The code `operation` throws and the lines it prints.
  struct Outcome {
    int code;
    std::vector<std::string> lines;
  };
  Outcome run(const std::function<void()>& operation) {
    CapturedOutput output(folder.file("stdout-" + std::to_string(runs++)));
    const int code = codeOf(operation);
    return {code, output.lines()};
  }

  krx_testing::TemporaryFolder folder;
  std::unique_ptr<KRX520Device> device;
  int runs = 0;
};

// The emulator keeps its own copy of the value, so that it stays independent of the library.
TEST(DeviceIdentification, LibraryAndEmulatedDeviceAgree) {
  EXPECT_EQ(krx520_emulator::kIdentificationValue, KRX520Device::kIdentificationValue);
}

TEST_F(Connection, WithoutPresentPortsOnlyTheHeaderIsPrinted) {
  listPorts({});
  const Outcome outcome = run([&] { device->connectToPort(""); });
  EXPECT_EQ(2, outcome.code);
  EXPECT_EQ(std::vector<std::string>{"Available ports:"}, outcome.lines);
  EXPECT_EQ("", device->getPortName());
}

// Listed as ttyUSB12, console, ttyUSB3, ttyACM4, ttyACM3: tried in the order 3, 3, 4, 12 (the
// two 3s as listed), then the one without a number, which is the only device of the family.
TEST_F(Connection, PortsAreTriedInTheOrderOfTheNumberEndingTheirName) {
  EmulatedDevice usb12, console, usb3, acm4, acm3;
  for (EmulatedDevice* other : {&usb12, &usb3, &acm4, &acm3}) {
    other->setIdentificationValue(kAnotherIdentification);
  }
  const std::string usb12Name = nameFor(usb12, "ttyUSB12");
  const std::string consoleName = nameFor(console, "console");
  const std::string usb3Name = nameFor(usb3, "ttyUSB3");
  const std::string acm4Name = nameFor(acm4, "ttyACM4");
  const std::string acm3Name = nameFor(acm3, "ttyACM3");
  listPorts({usb12Name, consoleName, usb3Name, acm4Name, acm3Name});

  const Outcome outcome = run([&] { device->connectToPort(""); });
  EXPECT_EQ(-1, outcome.code);
  const std::vector<std::string> expected = {
      "Available ports:",
      "0 - " + usb3Name,
      "1 - " + acm3Name,
      "2 - " + acm4Name,
      "3 - " + usb12Name,
      "4 - " + consoleName,
      "Try connecting on port " + usb3Name,
      "Try connecting on port " + acm3Name,
      "Try connecting on port " + acm4Name,
      "Try connecting on port " + usb12Name,
      "Try connecting on port " + consoleName,
  };
  EXPECT_EQ(expected, outcome.lines);
  EXPECT_EQ(consoleName, device->getPortName());
  EXPECT_TRUE(device->isConnected());

  // Each other device was asked for its identification only, and its port was closed again.
  for (EmulatedDevice* other : {&usb12, &usb3, &acm4, &acm3}) {
    const auto log = other->requests();
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(9, log[0].frame.address);
    EXPECT_TRUE(isFree(other->portName()));
  }
  // Without a serial number to match: the handshake, then the block size.
  const auto log = console.requests();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(9, log[0].frame.address);
  EXPECT_EQ(40, log[1].frame.address);
  EXPECT_FALSE(isFree(console.portName()));
}

TEST_F(Connection, AnotherSerialNumberIsClosedAndTheScanGoesOn) {
  EmulatedDevice first, second;
  first.setSerialNumber(111);
  second.setSerialNumber(222);
  const std::string firstName = nameFor(first, "ttyUSB1");
  const std::string secondName = nameFor(second, "ttyUSB2");
  listPorts({firstName, secondName});

  const Outcome outcome = run([&] { device->connectBySerialNumber(222); });
  EXPECT_EQ(-1, outcome.code);
  const std::vector<std::string> expected = {
      "Available ports:", "0 - " + firstName, "1 - " + secondName,
      "Try connecting on port " + firstName, "Try connecting on port " + secondName};
  EXPECT_EQ(expected, outcome.lines);
  EXPECT_EQ(secondName, device->getPortName());
  const auto log = first.requests();
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ(9, log[0].frame.address);
  EXPECT_EQ(13, log[1].frame.address);
  EXPECT_TRUE(isFree(first.portName()));
  device->disconnect();

  // No device with that number: code 2, and the name of the last connection is gone.
  EXPECT_EQ(2, run([&] { device->connectBySerialNumber(333); }).code);
  EXPECT_EQ("", device->getPortName());
  EXPECT_TRUE(isFree(first.portName()));
  EXPECT_TRUE(isFree(second.portName()));
}

TEST_F(Connection, APortGivenByNameIsTriedAsGiven) {
  EmulatedDevice emulator;
  listPorts({});  // not looked at
  const Outcome outcome = run([&] { device->connectToPort(emulator.portName()); });
  EXPECT_EQ(-1, outcome.code);
  const std::vector<std::string> expected = {"Available ports:", "0 - " + emulator.portName(),
                                             "Try connecting on port " + emulator.portName()};
  EXPECT_EQ(expected, outcome.lines);
  EXPECT_EQ(emulator.portName(), device->getPortName());

  auto other = std::make_unique<KRX520Device>();
  const std::string missing = folder.file("ttyUSB9");
  const Outcome none = run([&] { other->connectToPort(missing); });
  EXPECT_EQ(2, none.code);
  const std::vector<std::string> tried = {"Available ports:", "0 - " + missing,
                                          "Try connecting on port " + missing};
  EXPECT_EQ(tried, none.lines);
  EXPECT_EQ("", other->getPortName());
}

// Register 40 tells the block size; a device that fails to tell it moves pages of 16 bytes.
TEST_F(Connection, BlockSizeFromControlRegister40) {
  struct Case {
    const char* what;
    std::int8_t status;
    bool answers;
    int blockSize;
  };
  const Case cases[] = {
      {"answered", 0, true, 32},
      {"firmware error (code 14)", static_cast<std::int8_t>(0x80), true, 16},
      {"no answer (code 6)", 0, false, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmulatedDevice emulator;
    emulator.setPageSize(32);
    emulator.setStatus(1, 40, c.status);
    if (!c.answers) emulator.injectFault(Fault::noReply().on(1, 40));
    KRX520Device connecting;
    EXPECT_EQ(-1, run([&] { connecting.connectToPort(emulator.portName()); }).code);
    EXPECT_EQ(c.blockSize, connecting.getEEPROMBlockSize());
    EXPECT_TRUE(connecting.isConnected());
  }
}

TEST_F(Connection, PortNameAndDisconnect) {
  EmulatedDevice emulator;
  emulator.setFirmwareVersion(1, 5);
  EXPECT_EQ("", device->getPortName());
  EXPECT_FALSE(device->isConnected());
  EXPECT_TRUE(emulator.requests().empty()) << "a closed port is not asked";
  device->disconnect();  // never connected: nothing happens

  run([&] { device->connectToPort(emulator.portName()); });
  EXPECT_EQ(emulator.portName(), device->getPortName());
  EXPECT_EQ(5u, device->getFirmwareVersion().minor);

  const std::size_t threads = threadCount();
  device->disconnect();
  EXPECT_EQ(threads - 1, threadCountSettledAt(threads - 1)) << "the polling thread ends";
  EXPECT_EQ(emulator.portName(), device->getPortName());
  EXPECT_FALSE(device->isConnected());
  EXPECT_TRUE(isFree(emulator.portName()));
  device->disconnect();  // a second time: nothing happens
  EXPECT_EQ(emulator.portName(), device->getPortName());

  // The firmware version is asked again on the next connection.
  emulator.setFirmwareVersion(2, 0);
  run([&] { device->connectToPort(emulator.portName()); });
  EXPECT_EQ(2u, device->getFirmwareVersion().major);
  device->disconnect();

  listPorts({});
  EXPECT_EQ(2, run([&] { device->connectToPort(""); }).code);
  EXPECT_EQ("", device->getPortName());
}

// A port the library lets go has the line settings it had before, whether a device answered on
// it or not: a terminal tried as a port stays as its user left it.
TEST_F(Connection, APortLetGoHasTheSettingsItHadBefore) {
  // Each line at 9600 baud, as another program may leave it; read through a descriptor of the
  // test's own, opened while the library holds none.
  const auto settingsOf = [](const std::string& port) {
    const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << port;
    const termios settings = krx_testing::terminalSettingsOf(fd);
    ::close(fd);
    return settings;
  };
  const auto setTo9600 = [&](const std::string& port) {
    termios settings = settingsOf(port);
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_EQ(0, tcsetattr(fd, TCSANOW, &settings));
    ::close(fd);
  };
  EmulatedDevice emulator, silent;
  silent.stop();
  struct Case {
    const char* what;
    std::string port;
    std::function<void()> connectAndLetGo;
  };
  const Case cases[] = {
      {"a connect that finds nothing answering", silent.portName(),
       [&] { EXPECT_EQ(2, run([&] { device->connectToPort(silent.portName()); }).code); }},
      {"a connect and a disconnect", emulator.portName(),
       [&] {
         EXPECT_EQ(-1, run([&] { device->connectToPort(emulator.portName()); }).code);
         device->disconnect();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setTo9600(c.port);
    const termios before = settingsOf(c.port);
    ASSERT_EQ(static_cast<speed_t>(B9600), cfgetospeed(&before));
    c.connectAndLetGo();
    krx_testing::expectSameTerminalSettings(before, settingsOf(c.port));
  }
}

TEST_F(Connection, ConnectWhileConnectedIsRefusedBeforeAnythingIsPrinted) {
  EmulatedDevice emulator, other;
  run([&] { device->connectToPort(emulator.portName()); });
  emulator.clearRequests();

  for (const std::string& port : {other.portName(), emulator.portName(), std::string()}) {
    const Outcome outcome = run([&] { device->connectToPort(port); });
    EXPECT_EQ(8, outcome.code);
    EXPECT_TRUE(outcome.lines.empty());
  }
  EXPECT_EQ(emulator.portName(), device->getPortName());
  EXPECT_TRUE(other.requests().empty());
  EXPECT_TRUE(device->isConnected());
}

TEST_F(Connection, IsConnectedAnswersFalseOnceTheDeviceStopsAnswering) {
  EmulatedDevice emulator;
  run([&] { device->connectToPort(emulator.portName()); });
  ASSERT_TRUE(device->isConnected());
  emulator.stop();
  const auto start = Clock::now();
  EXPECT_FALSE(device->isConnected());
  EXPECT_GE(millisecondsSince(start), 500) << "the handshake's time-out";
  EXPECT_EQ(emulator.portName(), device->getPortName());
}

// ---------------------------------------------------------------------------------------------
// Connect and disconnect from two threads

// Rounds of each pair: enough for the two calls to meet at every stage of a connect (the open,
// the polling thread's start, the handshake, the block size), few enough for the sanitizer runs.
constexpr int kRounds = 50;

// Runs `first` and `second` on two threads let go at the same moment. A round that has not ended
// within 20 s has hung: the program ends at once, naming it, instead of stalling the run.
void atOnceUnderWatchdog(const char* round, const std::function<void()>& first,
                         const std::function<void()>& second) {
  std::mutex mutex;
  std::condition_variable ended;
  int done = 0;
  std::atomic<bool> go{false};
  auto run = [&](const std::function<void()>& call) {
    return std::thread([&, call] {
      while (!go.load()) std::this_thread::yield();
      call();
      std::lock_guard<std::mutex> lock(mutex);
      ++done;
      ended.notify_all();
    });
  };
  std::thread a = run(first);
  std::thread b = run(second);
  go = true;
  std::unique_lock<std::mutex> lock(mutex);
  if (!ended.wait_for(lock, 20s, [&] { return done == 2; })) {
    std::fprintf(stderr, "%s: the two calls hung\n", round);
    std::_Exit(EXIT_FAILURE);
  }
  lock.unlock();
  a.join();
  b.join();
}

class ConnectionFromTwoThreads : public Connection {
 protected:
  ConnectionFromTwoThreads() : quiet(folder.file("stdout")) {}

  // Connected: the port open and the device answering through the polling thread.
  // Disconnected: the port closed and free for a new connect, which succeeds.
  void expectConnectedOrDisconnected() {
    if (device->port().isOpen()) {
      EXPECT_TRUE(device->isConnected());
      device->disconnect();
    }
    EXPECT_TRUE(isFree(emulator.portName()));
    ASSERT_EQ(-1, codeOf([&] { device->connectToPort(emulator.portName()); }));
    EXPECT_TRUE(device->isConnected());
  }

  // After the rounds the object connects, transacts and disconnects as ever.
  void expectUsable() {
    device->disconnect();
    ASSERT_EQ(-1, codeOf([&] { device->connectToPort(emulator.portName()); }));
    EXPECT_EQ(520001, device->readRegister(Register(1, 13, 0), 1000));
    device->disconnect();
    EXPECT_TRUE(isFree(emulator.portName()));
    EXPECT_EQ(threadsBefore, threadCountSettledAt(threadsBefore)) << "no polling thread is left";
  }

  EmulatedDevice emulator;
  // Each connect prints the ports it tries.
  CapturedOutput quiet;
  const std::size_t threadsBefore = threadCount();
};

TEST_F(ConnectionFromTwoThreads, TwoDisconnects) {
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(-1, codeOf([&] { device->connectToPort(emulator.portName()); }));
    atOnceUnderWatchdog(
        "two disconnects", [&] { device->disconnect(); }, [&] { device->disconnect(); });
    EXPECT_FALSE(device->port().isOpen());
    EXPECT_TRUE(isFree(emulator.portName()));
  }
  expectUsable();
}

// A disconnect that comes first finds nothing to end, and the connect succeeds; one that comes
// during the connect stops it (code 2), the object disconnected; one that comes after it
// disconnects.
TEST_F(ConnectionFromTwoThreads, ConnectAndDisconnect) {
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    int code = 0;
    atOnceUnderWatchdog(
        "connect and disconnect",
        [&] { code = codeOf([&] { device->connectToPort(emulator.portName()); }); },
        [&] { device->disconnect(); });
    EXPECT_TRUE(code == -1 || code == 2) << code;
    if (code == 2) {
      EXPECT_FALSE(device->port().isOpen());
      EXPECT_EQ("", device->getPortName());
    }
    expectConnectedOrDisconnected();
    device->disconnect();
  }
  expectUsable();
}

// One of the two connects; the other waits for it and finds the object connected.
TEST_F(ConnectionFromTwoThreads, TwoConnects) {
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    int codes[2] = {0, 0};
    atOnceUnderWatchdog(
        "two connects",
        [&] { codes[0] = codeOf([&] { device->connectToPort(emulator.portName()); }); },
        [&] { codes[1] = codeOf([&] { device->connectToPort(emulator.portName()); }); });
    std::sort(std::begin(codes), std::end(codes));
    EXPECT_EQ(-1, codes[0]);
    EXPECT_EQ(8, codes[1]);
    EXPECT_TRUE(device->isConnected());
    device->disconnect();
  }
  expectUsable();
}

// A real port that stalls one thread once, for 300 ms: as if that thread were kept off the
// processor inside its transaction, either after the look at the port (at isOpen(), once it has
// answered) or after the look at the polling thread (at write(), before anything is written). It
// counts the port's closes, so as to tell on which connection that thread's request went out.
class StallingPort : public KRX520DeviceMain::SerialPortLink {
 public:
  enum class At { kPortCheck, kWrite };
  static constexpr std::chrono::milliseconds kStall{300};

  void stallThisThreadOnceAt(At at) {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = std::this_thread::get_id();
    at_ = at;
    stalled_ = false;
    writtenAfterAClose_ = false;
  }
  // Whether the armed thread stalls now, after up to 5 s; the stall is then taken note of.
  bool waitUntilStalled() {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool stalled = changed_.wait_for(lock, 5s, [this] { return stalled_; });
    stalled_ = false;
    return stalled;
  }
  // Whether the stalled thread wrote on the port after a close that came after its stall began.
  bool writtenAfterAClose() {
    std::lock_guard<std::mutex> lock(mutex_);
    return writtenAfterAClose_;
  }

  bool isOpen() override {
    const bool open = SerialPortLink::isOpen();
    stallIfArmedAt(At::kPortCheck);
    return open;
  }
  void close() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++closes_;
    }
    SerialPortLink::close();
  }
  std::size_t write(const std::uint8_t* data, std::size_t size) override {
    stallIfArmedAt(At::kWrite);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (std::this_thread::get_id() == stalledThread_ && closes_ != closesAtStall_) {
        writtenAfterAClose_ = true;
      }
    }
    return SerialPortLink::write(data, size);
  }

 private:
  void stallIfArmedAt(At at) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (armed_ != std::this_thread::get_id() || at_ != at) return;
      armed_ = std::thread::id();
      stalledThread_ = std::this_thread::get_id();
      closesAtStall_ = closes_;
      stalled_ = true;
    }
    changed_.notify_all();
    std::this_thread::sleep_for(kStall);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread::id armed_;
  At at_ = At::kWrite;
  bool stalled_ = false;
  std::thread::id stalledThread_;
  unsigned closes_ = 0;
  unsigned closesAtStall_ = 0;
  bool writtenAfterAClose_ = false;
};

// A transaction kept off the processor inside its own steps, while a disconnect and a reconnect
// come, writes its request on the connection it found, before that connection's port closes, or
// writes nothing and ends with code 6: a request or a reply left for the next connection would
// meet its handshake, which would take the reply as its own (replies are matched by module only)
// and find no device. With the line paced at 115200 baud, the reply of a request that goes out
// comes well within the 100 ms a stopping polling thread waits for it.
TEST_F(Connection, ARequestGoesOutOnTheConnectionItFoundOrNotAtAll) {
  constexpr std::uint16_t kAnswered = 21;
  struct Case {
    const char* where;
    StallingPort::At at;
    int rounds;
  };
  const Case cases[] = {{"after the look at the polling thread", StallingPort::At::kWrite, 20},
                        {"after the look at the port", StallingPort::At::kPortCheck, 10}};
  EmulatedDevice emulator;
  emulator.setWirePacing(true);
  emulator.setRegister(1, kAnswered, 77);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    auto port = std::make_unique<StallingPort>();
    StallingPort& stallingPort = *port;
    device = std::make_unique<KRX520Device>(std::move(port));
    ASSERT_EQ(-1, run([&] { device->connectToPort(emulator.portName()); }).code);
    for (int round = 0; round < c.rounds; ++round) {
      SCOPED_TRACE(round);
      Watchdog watchdog("a reconnect while a transaction is stalled", 20s);
      std::atomic<int> serialNumber{0}, code{-2};
      std::thread stalled([&] {
        stallingPort.stallThisThreadOnceAt(c.at);
        code = codeOf([&] { serialNumber = device->readRegister(Register(1, 13, 0), 5000); });
      });
      EXPECT_TRUE(stallingPort.waitUntilStalled());
      device->disconnect();
      const int reconnect = run([&] { device->connectToPort(emulator.portName()); }).code;
      stalled.join();
      ASSERT_EQ(-1, reconnect);
      EXPECT_FALSE(stallingPort.writtenAfterAClose());
      if (code.load() == -1) {
        EXPECT_EQ(520001, serialNumber.load());
      } else {
        EXPECT_EQ(6, code.load());
      }
      EXPECT_EQ(77, device->readRegister(Register(1, kAnswered, 0), 1000));
    }
    device->disconnect();
    EXPECT_TRUE(isFree(emulator.portName()));
  }
}

// A device that drops the line or answers garbage is no device: the attempt ends with no
// polling thread and the port closed, and the scan goes on to the next port.
struct FailedAttempt {
  const char* what;
  Fault (*fault)();
  int serialNumber;
};

void PrintTo(const FailedAttempt& attempt, std::ostream* out) { *out << attempt.what; }

class FailedAttemptTest : public Connection, public ::testing::WithParamInterface<FailedAttempt> {};

TEST_P(FailedAttemptTest, LeavesNoThreadAndThePortClosed) {
  const FailedAttempt& c = GetParam();
  EmulatedDevice bad, good;
  const std::string badName = nameFor(bad, "ttyUSB1");
  const std::string goodName = nameFor(good, "ttyUSB2");
  const std::size_t threads = threadCount();

  bad.injectFault(c.fault());
  EXPECT_EQ(2, run([&] { device->connect(badName, c.serialNumber); }).code);
  EXPECT_EQ(threads, threadCountSettledAt(threads));
  EXPECT_FALSE(device->port().isOpen());
  EXPECT_EQ("", device->getPortName());

  // The same device met in a scan, unless it has dropped its line for good.
  if (c.fault().kind == Fault::Kind::HangUp) return;
  bad.clearFaults();
  bad.injectFault(c.fault());
  listPorts({badName, goodName});
  EXPECT_EQ(-1, run([&] { device->connect("", c.serialNumber); }).code);
  EXPECT_EQ(goodName, device->getPortName());
  EXPECT_TRUE(isFree(badName));
  device->disconnect();
  EXPECT_EQ(threads, threadCountSettledAt(threads));
}

INSTANTIATE_TEST_SUITE_P(
    Devices, FailedAttemptTest,
    ::testing::Values(
        FailedAttempt{"HangUpAtTheHandshake", [] { return Fault::hangUp().on(1, 9); }, 0},
        FailedAttempt{"HangUpAtTheSerialNumber", [] { return Fault::hangUp().on(1, 13); }, 520001},
        FailedAttempt{"NoAnswerToTheHandshake", [] { return Fault::noReply().on(1, 9); }, 0},
        FailedAttempt{"NoAnswerToTheSerialNumber", [] { return Fault::noReply().on(1, 13); },
                      520001},
        FailedAttempt{"StrayByteBeforeTheAnswer", [] { return Fault::strayByte(0x55).on(1, 9); },
                      0},
        FailedAttempt{"AnswerOfAnotherModule", [] { return Fault::replyFromModule(5).on(1, 9); },
                      0},
        // A page read's reply, announcing page bytes that never come.
        FailedAttempt{"PageFrameForAnAnswer", [] { return Fault::replyFromModule(29).on(1, 9); },
                      0}),
    [](const ::testing::TestParamInfo<FailedAttempt>& info) { return info.param.what; });

}  // namespace
}  // namespace krx520_device_test
