// The device's register services against the emulated device: the sensor temperature, the
// sample buffers (their requests on the wire, the counts they meet), the control register
// queries with default answers and the sensor set-up.

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "krx_testing/krx520_device_library/DeviceTestSupport.h"

namespace krx520_device_test {
namespace {

using krx520_device_library::DeviceInitializationParameters;
using krx520_device_library::SampleBuffer;
using krx520_emulator::Frame;

// The status byte of a firmware error in a reply; as a signed byte it is -128, which the queries
// below turn into their onFirmwareError answers and the transactions into code 14.
constexpr std::int8_t kFirmwareError = static_cast<std::int8_t>(0x80);

// The module and address of each request, oldest first.
std::vector<std::pair<int, int>> registersAsked(const std::vector<EmulatedDevice::Request>& log) {
  std::vector<std::pair<int, int>> asked;
  for (const EmulatedDevice::Request& request : log) {
    // Only module and address are kept, so direction, status and value drop out of these
    // comparisons; tests that care about them check the frames themselves.
    asked.emplace_back(request.frame.module, request.frame.address);
  }
  return asked;
}

// Each test starts connected with an empty request log; the emulator, the device and helpers such
// as codeOf come from DeviceOnEmulator.
class RegisterServices : public DeviceOnEmulator {
 protected:
  // Connected through the library's own connect, with the firmware version (2.0) already asked,
  // so that the log holds the service's requests alone.
  void SetUp() override {
    device->connectToPort(emulator.portName());
    // Asking the version here caches it, so a service that depends on it sends no version request
    // of its own; clearRequests must follow it, or the log would hold this request too.
    device->getFirmwareVersion();
    emulator.clearRequests();
  }
};

// ---------------------------------------------------------------------------------------------
// Temperature

TEST_F(RegisterServices, TemperatureByFirmwareVersion) {
  struct Case {
    unsigned major, minor;
    int module, address;
    std::uint32_t value;
    double celsius;  // hand-computed: sixteenths of a degree (bits 3 to 15 of the word on 1.x)
  };
  // Worked through to degrees: on 1.x, -16 sixteenths is -16 / 16 = -1.0 and 400 is 25.0; on 2.0
  // the whole 32-bit word 0xFFFFFFF0 is read as signed, -16, giving -1.0 as well.
  const Case cases[] = {
      {1, 5, 1, 5, 0xFF80u, -1.0},       // -128 / 8 = -16 sixteenths
      {1, 5, 1, 5, 0x0C80u, 25.0},       // 3200 / 8 = 400 sixteenths
      {2, 0, 83, 0, 400u, 25.0},         // a plain count
      {2, 0, 83, 0, 0xFFFFFFF0u, -1.0},  // -16
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + " " +
                 std::to_string(c.value));
    // A new connection reads the version again, which is why the version set on the emulator takes
    // effect and why {1, 8} comes first in the log.
    device->disconnect();
    emulator.setFirmwareVersion(c.major, c.minor);
    emulator.setRegister(static_cast<unsigned>(c.module), static_cast<unsigned>(c.address),
                         c.value);
    device->connectToPort(emulator.portName());
    emulator.clearRequests();
    // Exact equality on doubles holds because every expected value is a whole number of
    // sixteenths, which a double holds exactly.
    EXPECT_EQ(c.celsius, device->getTemperature());
    const auto asked = registersAsked(emulator.requests());
    const std::vector<std::pair<int, int>> expected = {{1, 8}, {c.module, c.address}};
    EXPECT_EQ(expected, asked) << "the firmware version, then the temperature";
  }
}

// ---------------------------------------------------------------------------------------------
// Sample buffers

// The emulator's samples: each channel of each sample a value of its own.
EmulatedDevice::Sample sampleNumber(int i) { return {1000 + i, -(2000 + i), 3000000 + i}; }

// Callers store 256 of these, so a module is never short of samples and the count register alone
// decides how many are read.
std::vector<EmulatedDevice::Sample> samples(int count) {
  std::vector<EmulatedDevice::Sample> all;
  for (int i = 0; i < count; ++i) all.push_back(sampleNumber(i));
  return all;
}

// Samples 0 to count - 1 as the emulator holds them with `temperature`, the rest zero.
void expectSamples(const SampleBuffer& buffer, int count, double temperature) {
  // Every slot up to the capacity is checked, so a read that fills slots beyond the count, or
  // leaves them non-zero, fails; ASSERT stops this helper at the first mismatch.
  for (int i = 0; i < static_cast<int>(SampleBuffer::kSampleCapacity); ++i) {
    SCOPED_TRACE("sample " + std::to_string(i));
    const huemetry::ColorADC& s = buffer.samples[i];
    if (i < count) {
      const EmulatedDevice::Sample want = sampleNumber(i);
      ASSERT_EQ(want.channel1, s.adc1);
      ASSERT_EQ(want.channel2, s.adc2);
      ASSERT_EQ(want.channel3, s.adc3);
      ASSERT_EQ(temperature, s.temperature);
    } else {
      ASSERT_EQ(0, s.adc1);
      ASSERT_EQ(0, s.adc2);
      ASSERT_EQ(0, s.adc3);
      ASSERT_EQ(0.0, s.temperature);
    }
  }
}

// channelMajor chooses readSampleBuffer, whose channels lie in blocks 256 apart, over
// readSampleTriples, whose channels are three neighbouring registers.
struct SampleModule {
  int module;
  bool channelMajor;
};

// Test names and failures show the module, not the parameter's bytes.
std::string moduleName(int module) { return "Module" + std::to_string(module); }
// gtest finds this overload through argument-dependent lookup, since it shares SampleModule's
// namespace.
void PrintTo(const SampleModule& m, std::ostream* out) { *out << moduleName(m.module); }

class SampleBuffers : public RegisterServices, public ::testing::WithParamInterface<SampleModule> {
 protected:
  // 256 samples in the module and `count` in control register 10.
  void holdSamples(std::int32_t count) {
    // The count in control register 10 is set apart from the stored samples, so counts outside 0
    // to 256 can be tried.
    emulator.setSamples(static_cast<unsigned>(GetParam().module), samples(256));
    emulator.setRegister(1, 10, static_cast<std::uint32_t>(count));
    emulator.clearRequests();
  }
  SampleBuffer read() {
    return GetParam().channelMajor ? device->readSampleBuffer(GetParam().module, 1000)
                                   : device->readSampleTriples(GetParam().module, 1000);
  }
};

TEST_P(SampleBuffers, CountsFromNoneToBeyondTheBuffer) {
  struct Case {
    std::int32_t count;
    int samplesRead;
  };
  // A negative count is handed back unchanged in buffer.count while reading no samples; with 256,
  // a read makes 2 + 3 * 256 = 770 requests.
  const Case cases[] = {{0, 0}, {-1, 0}, {1, 1}, {256, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE("count " + std::to_string(c.count));
    holdSamples(c.count);
    const SampleBuffer buffer = read();
    EXPECT_EQ(c.count, buffer.count);
    expectSamples(buffer, c.samplesRead, 25.0);
    // The count, the temperature, three channels a sample.
    EXPECT_EQ(static_cast<std::size_t>(2 + 3 * c.samplesRead), emulator.requests().size());
  }

  // 257 samples would not fit: refused after the count, before anything else is asked.
  holdSamples(257);
  // Code 19 is the refusal of an oversized count, thrown out of read() and caught by codeOf.
  EXPECT_EQ(19, codeOf([&] { read(); }));
  const std::vector<std::pair<int, int>> countOnly = {{1, 10}};
  EXPECT_EQ(countOnly, registersAsked(emulator.requests()));
}

TEST_P(SampleBuffers, RequestsOnTheWire) {
  holdSamples(2);
  read();
  // Channel-major: 1, 3, 2 from i, 256 + i, 512 + i; interleaved: 1, 2, 3 from 3i to 3i + 2.
  const int m = GetParam().module;
  // The order is fixed: the count at 1, 10, then the temperature at 83, 0, then the samples one
  // after another.
  const std::vector<std::pair<int, int>> expected =
      GetParam().channelMajor
          ? std::vector<std::pair<int, int>>{{1, 10},  {83, 0}, {m, 0},   {m, 256},
                                             {m, 512}, {m, 1},  {m, 257}, {m, 513}}
          : std::vector<std::pair<int, int>>{{1, 10}, {83, 0}, {m, 0}, {m, 1},
                                             {m, 2},  {m, 3},  {m, 4}, {m, 5}};
  EXPECT_EQ(expected, registersAsked(emulator.requests()));
  // Every request of a buffer read, the count and temperature included, goes out as a read.
  for (const EmulatedDevice::Request& request : emulator.requests()) {
    EXPECT_EQ(Frame::kRead, request.frame.direction);
  }
}

// The temperature is worth nothing then, the samples still are.
TEST_P(SampleBuffers, AFailedTemperatureReadGivesZeroDegrees) {
  holdSamples(3);
  emulator.setStatus(83, 0, kFirmwareError);
  expectSamples(read(), 3, 0.0);
  // The status goes back to 0 so that the missing reply below is the only failure of the second
  // read.
  emulator.setStatus(83, 0, 0);

  // The fault hits only module 83, address 0, so every other request is answered; a time-out on
  // the temperature is swallowed just as the firmware error was.
  emulator.injectFault(Fault::noReply().on(83, 0));
  const SampleBuffer buffer = read();
  EXPECT_EQ(3, buffer.count);
  expectSamples(buffer, 3, 0.0);
}

// Modules 3 and 5 are read channel-major, 35, 51 and 67 as triples; the lambda names each instance
// after its module.
INSTANTIATE_TEST_SUITE_P(Modules, SampleBuffers,
                         ::testing::Values(SampleModule{3, true}, SampleModule{5, true},
                                           SampleModule{35, false}, SampleModule{51, false},
                                           SampleModule{67, false}),
                         [](const ::testing::TestParamInfo<SampleModule>& info) {
                           return moduleName(info.param.module);
                         });

// Sample 0 only, without the temperature; every sample the count names is read, up to 256.
TEST_F(RegisterServices, FirstSampleOfModules35And51) {
  struct Case {
    std::int32_t count;
    int samplesRead;
  };
  // Unlike the buffer reads, a count of 257 is not refused here but read as 256, so the requests
  // stay at 2 + 3 * 256.
  const Case cases[] = {{0, 0}, {-1, 0}, {1, 1}, {256, 256}, {257, 256}};
  for (const int module : {35, 51}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("module " + std::to_string(module) + " count " + std::to_string(c.count));
      emulator.setSamples(static_cast<unsigned>(module), samples(256));
      emulator.setRegister(1, 10, static_cast<std::uint32_t>(c.count));
      emulator.clearRequests();
      // Only the first sample comes back, yet the request count shows that every counted sample is
      // fetched.
      const huemetry::ColorADC first =
          module == 35 ? device->readModule35Sample(1000) : device->readModule51Sample(1000);
      const bool any = c.samplesRead > 0;
      EXPECT_EQ(any ? 1000 : 0, first.adc1);
      EXPECT_EQ(any ? -2000 : 0, first.adc2);
      EXPECT_EQ(any ? 3000000 : 0, first.adc3);
      EXPECT_EQ(0.0, first.temperature) << "not the sensor's 25 degrees";
      EXPECT_EQ(static_cast<std::size_t>(2 + 3 * c.samplesRead), emulator.requests().size());
    }
  }
}

// Each channel is divided by 100: 12345 gives L = 123.45 and -50 gives a = -0.5.
TEST_F(RegisterServices, Module67ColorIsInHundredthsUnderD65And2Degrees) {
  emulator.setSamples(67, {{12345, -50, 0}});
  const huemetry::ColorLab color = device->readModule67Color(1000);
  EXPECT_EQ(123.45, color.L);
  EXPECT_EQ(-0.5, color.a);
  EXPECT_EQ(0.0, color.b);
  EXPECT_EQ(huemetry::ILLUMINANT_D65, color.illuminantObserver.illuminant);
  EXPECT_EQ(huemetry::OBSERVER_2_DEG, color.illuminantObserver.observer);

  // A count of 0 reads no sample and gives an all-zero colour instead of an error.
  emulator.setRegister(1, 10, 0);
  const huemetry::ColorLab none = device->readModule67Color(1000);
  EXPECT_EQ(0.0, none.L);
  EXPECT_EQ(0.0, none.a);
  EXPECT_EQ(0.0, none.b);
}

// ---------------------------------------------------------------------------------------------
// Control register queries

// What a query answers for a register value, a firmware error and a time-out; kThrows where
// the failure passes on.
constexpr int kThrows = -1000;
// One row per query: the value set in control register `address`, the answer expected for it, and
// what the query answers on a firmware error and on a time-out.
struct Query {
  const char* name;
  unsigned address;
  int (*ask)(KRX520Device&);
  std::uint32_t value;
  int answer;
  int onFirmwareError;
  int onTimeOut;
};

void PrintTo(const Query& q, std::ostream* out) { *out << q.name; }

class ControlQueries : public RegisterServices, public ::testing::WithParamInterface<Query> {};

// All three checks use the same register, so the firmware status is cleared before the no-reply
// fault, keeping each failure on its own.
TEST_P(ControlQueries, ValueFirmwareErrorAndTimeOut) {
  const Query& q = GetParam();
  emulator.setRegister(1, q.address, q.value);
  EXPECT_EQ(q.answer, q.ask(*device)) << "the register's value";
  const std::vector<std::pair<int, int>> one = {{1, static_cast<int>(q.address)}};
  EXPECT_EQ(one, registersAsked(emulator.requests()));

  emulator.setStatus(1, q.address, kFirmwareError);
  EXPECT_EQ(q.onFirmwareError, q.ask(*device)) << "code 14";
  emulator.setStatus(1, q.address, 0);

  emulator.injectFault(Fault::noReply().on(1, static_cast<int>(q.address)));
  if (q.onTimeOut == kThrows) {
    try {
      q.ask(*device);
      ADD_FAILURE() << "code 6 passes on";
    } catch (const KRX520Exception& e) {
      EXPECT_EQ(6, e.code);
      // The message is compared word for word, in the library's own language.
      EXPECT_STREQ("Richiesta in timeout", e.what());
    }
  } else {
    EXPECT_EQ(q.onTimeOut, q.ask(*device)) << "code 6";
  }
}

// For example, flag 29 answers 1 for any non-zero value and on a firmware error; register 35
// answers 16 for 255 and on a firmware error; flag 22 alone swallows the time-out, answering 0.
INSTANTIATE_TEST_SUITE_P(
    Registers, ControlQueries,
    ::testing::Values(
        Query{"Flag29", 29, [](KRX520Device& d) { return int{d.getControlFlag29()}; }, 7, 1, 1,
              kThrows},
        Query{"Flag29Clear", 29, [](KRX520Device& d) { return int{d.getControlFlag29()}; }, 0, 0, 1,
              kThrows},
        Query{"Register30", 30, [](KRX520Device& d) { return d.getControlRegister30(); }, 1, 1, -1,
              kThrows},
        Query{"Register31", 31, [](KRX520Device& d) { return d.getControlRegister31(); }, 0xA6,
              0xA6, -1, kThrows},
        Query{"Register35", 35, [](KRX520Device& d) { return d.getControlRegister35(); }, 20, 20,
              16, kThrows},
        Query{"Register35Unset", 35, [](KRX520Device& d) { return d.getControlRegister35(); }, 255,
              16, 16, kThrows},
        Query{"Flag22", 22, [](KRX520Device& d) { return int{d.getControlFlag22()}; }, 3, 1, 0, 0}),
    [](const ::testing::TestParamInfo<Query>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Sensor set-up

TEST_F(RegisterServices, SensorSetUpByControlRegister30) {
  // setting0 to setting7.
  const std::int8_t c8 = static_cast<std::int8_t>(0xC8);
  // Checking kWord: 0x0A | 0x30 = 0x3A; with bit 7, 0xBA; bit 8, 0x1BA; 1 << 9, 0x3BA; 2 << 11 =
  // 0x1000, 0x13BA; bit 15, 0x93BA.
  const DeviceInitializationParameters settings{3, 0x0A, 2, 1, c8, 5, -3, 1};
  // Hand-computed word: 0xA (setting1) | 3 << 4 (setting0) | bit 7 | bit 8 (setting7 not 0)
  // | 1 << 9 (setting3) | 2 << 11 (setting2) | bit 15.
  constexpr std::uint32_t kWord = 0x93BA;
  using Write = std::pair<int, std::uint32_t>;
  // Register 14 carries setting4 sign-extended to 32 bits.
  const std::vector<Write> basic = {{1, kWord}, {14, 0xFFFFFFC8u}};  // 0xC8 travels as -56
  // The extended writes add setting5 (5) to register 24, setting1 (0x0A) to 25, setting6 (-3,
  // sign-extended) to 26, and 1 to both 27 and 28.
  const std::vector<Write> extended = {{1, kWord},        {14, 0xFFFFFFC8u}, {24, 5u}, {25, 10u},
                                       {26, 0xFFFFFFFDu}, {27, 1u},          {28, 1u}};

  struct Case {
    const char* what;
    std::uint32_t register30;
    std::int8_t status;
    const std::vector<Write>& writes;
  };
  // A failed read of register 30 falls back to the basic writes, like a read of 0; only a read of
  // 1 adds registers 24 to 28.
  const Case cases[] = {
      {"register 30 reads 0", 0, 0, basic},
      {"register 30 reads 1", 1, 0, extended},
      {"register 30 fails", 1, kFirmwareError, basic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emulator.setRegister(1, 30, c.register30);
    emulator.setStatus(1, 30, c.status);
    emulator.clearRequests();
    device->initializeDevice(settings);
    const auto log = emulator.requests();
    // The read of register 30 always comes first, even when it fails, and the writes follow in the
    // order of `writes`.
    ASSERT_EQ(1 + c.writes.size(), log.size());
    EXPECT_EQ(Frame::kRead, log[0].frame.direction);
    EXPECT_EQ(30, log[0].frame.address);
    for (std::size_t i = 0; i < c.writes.size(); ++i) {
      const Frame& frame = log[i + 1].frame;
      EXPECT_EQ(Frame::kWrite, frame.direction);
      EXPECT_EQ(1, frame.module);
      EXPECT_EQ(c.writes[i].first, frame.address);
      EXPECT_EQ(c.writes[i].second, frame.value);
    }
  }
}

}  // namespace
}  // namespace krx520_device_test
