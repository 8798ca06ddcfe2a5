// The calibration kept in the device, against the emulated device: what lands in the calibration
// modules and the EEPROM (expected bytes worked out by hand from the storage layout), what reads
// back, and how the reads fall back when the stored targets don't read.

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "huemetry/CalibrationParameters.h"
#include "krx520_emulator/RegisterMap.h"
#include "krx_testing/huemetry/DateTimes.h"
#include "krx_testing/krx520_device_library/DeviceTestSupport.h"

namespace krx520_device_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using huemetry::CalibrationData;
using huemetry::CalibrationParameters;
using huemetry::ColorADC;
using huemetry::ColorGeneric;
using huemetry::DateTime;
using huemetry::TargetMeasures;
using krx_testing::dateTimeOf;

constexpr unsigned kEepromModule = 160;
constexpr unsigned kPageModule = 29;
// Values are stored as millionths rounded half up: they come back within half a millionth, a
// half-way value exactly that far (give or take the doubles' own rounding).
constexpr double kHalfMillionth = 0.0000005 + 1e-12;

void expectSameDate(const DateTime& expected, const DateTime& actual) {
  EXPECT_EQ(0, expected.compare(actual))
      << actual.year << "-" << actual.month << "-" << actual.day << " " << actual.hour << ":"
      << actual.minute << ":" << actual.second;
}

void expectMeasure(const ColorADC& expected, const ColorADC& actual) {
  EXPECT_EQ(expected.adc1, actual.adc1);
  EXPECT_EQ(expected.adc2, actual.adc2);
  EXPECT_EQ(expected.adc3, actual.adc3);
  EXPECT_EQ(expected.temperature, actual.temperature);
}

void expectTriple(const ColorGeneric& expected, const ColorGeneric& actual, double tolerance) {
  EXPECT_NEAR(expected.component1, actual.component1, tolerance);
  EXPECT_NEAR(expected.component2, actual.component2, tolerance);
  EXPECT_NEAR(expected.component3, actual.component3, tolerance);
}

// Addresses of the page writes in the request log, in order.
std::vector<unsigned> pageWrites(const EmulatedDevice& emulator) {
  std::vector<unsigned> addresses;
  for (const auto& request : emulator.requests()) {
    if (request.frame.module == kPageModule && request.frame.direction == 'w') {
      addresses.push_back(request.frame.address);
    }
  }
  return addresses;
}

std::vector<unsigned> pagesFrom(unsigned first, unsigned count, unsigned step) {
  std::vector<unsigned> addresses;
  for (unsigned i = 0; i < count; ++i) addresses.push_back(first + i * step);
  return addresses;
}

// The 24-target chart: target 0 measured (70000, -1, 513) at -1.0 degrees, target 1 (1000, 2000,
// 3000) at 25.0, the others on a ramp; a matrix, offset and uniformity with seven decimals, and
// correction triples that are not stored.
CalibrationParameters sampleCalibration() {
  CalibrationParameters p;
  p.calibrationMatrix = huemetry::CalibrationMatrix(
      huemetry::ColorIlluminantObserver(huemetry::ILLUMINANT_A, huemetry::OBSERVER_10_DEG));
  for (int r = 0; r < 3; ++r) {
    for (int n = 0; n < 10; ++n)
      p.calibrationMatrix.matrix[r][n] = 0.1234567 * (r + 1) - 0.0456789 * n;
  }
  p.calibrationMatrix.matrix[2][1] = -0.0000015;   // element 5: -1.5 rounds half up to -1
  p.calibrationMatrix.matrix[0][9] = 123.4567895;  // element 27: 123456790
  p.rgbOffset = ColorGeneric(-12.3456789, 0.25, 1000.5);
  p.uniformityFactor = ColorGeneric(1.0312345, 0.9876543, 1.5);
  p.targetCorrectionFactor = ColorGeneric(2, 3, 4);
  p.targetCorrectionOffset = ColorGeneric(5, 6, 7);
  p.calibrationData = CalibrationData(huemetry::TARGETS_CHART_24, 0);
  ColorADC measures[24];
  bool enabled[24];
  measures[0] = ColorADC(70000, -1, 513, -1.0);
  measures[1] = ColorADC(1000, 2000, 3000, 25.0);
  for (int i = 2; i < 24; ++i) {
    measures[i] = ColorADC(1000 + 100 * i, 2000 + 50 * i, 500 + 10 * i, 20.0 + 0.5 * i);
  }
  for (bool& e : enabled) e = true;
  p.calibrationData.setDeviceMeasures(measures, enabled, 24);
  p.calibrationData.calibrationTargetMeasures =
      TargetMeasures(ColorADC(100, 110, 120, 24.5), ColorADC(30000, 31000, 12000, -0.5));
  p.calibrationData.uniformityTargetIndex = 3;
  p.calibrationDateTime = dateTimeOf(2023, 11, 5, 8, 9, 10);
  return p;
}

class Calibration : public DeviceOnEmulator {
 protected:
  // Set 2 as another program left it: counts, temperatures 25.0 and 2.5, 2022-01-02 03:04:05.
  void storeSet2() {
    for (unsigned k = 0; k < 3; ++k) {
      emulator.setRegister(19, k, 5 + k);
      emulator.setRegister(21, k, 25000 + 1000 * k);
    }
    emulator.setEeprom(230, {0x80, 0x0C});
    emulator.setEeprom(246, {0x40, 0x01});
    emulator.setEeprom(232, {0xE6, 0x07, 0x01, 0x02, 0x03, 0x04, 0x05});
  }
};

class CalibrationBlockSize : public Calibration, public ::testing::WithParamInterface<int> {};

TEST_P(CalibrationBlockSize, WrittenAndReadBack) {
  const int blockSize = GetParam();
  connect(blockSize);
  storeSet2();
  // Targets 0-3, 8-15 and 20-23 enabled.
  emulator.setEeprom(152, {0x0F, 0xFF, 0xF0, 0x00});
  const CalibrationParameters written = sampleCalibration();

  device->writeCalibrationParameters(written);

  // 54 register transactions, the firmware version (asked first: it decides whether the block
  // size matters), and the target image by pages from 256.
  EXPECT_EQ(pagesFrom(256, 256 / blockSize, blockSize), pageWrites(emulator));
  EXPECT_EQ(54u + 1u + 256u / blockSize, emulator.requests().size());
  EXPECT_EQ(1000000u, emulator.registerValue(23, 0));
  EXPECT_EQ(0xFFFFFFFFu, emulator.registerValue(7, 5));
  EXPECT_EQ(123456790u, emulator.registerValue(7, 27));
  EXPECT_EQ(static_cast<std::uint32_t>(-12345679), emulator.registerValue(9, 0));
  EXPECT_EQ(1000500000u, emulator.registerValue(9, 2));
  EXPECT_EQ(1500000u, emulator.registerValue(25, 2));
  EXPECT_EQ(0x0C40u, emulator.registerValue(15, 0));
  EXPECT_EQ(0xFFC0u, emulator.registerValue(17, 0) & 0xFFFFu);
  EXPECT_EQ((Bytes{24, 0x00}), emulator.eeprom(248, 2));
  // Counts keep their low 16 bits (70000 is 4464, -1 is 65535); -1.0 degrees is the word 0xFF80.
  EXPECT_EQ((Bytes{0x70, 0x11, 0xFF, 0xFF, 0x01, 0x02, 0x80, 0xFF, 0xE8, 0x03, 0xD0, 0x07, 0xB8,
                   0x0B, 0x80, 0x0C}),
            emulator.eeprom(256, 16));
  EXPECT_EQ(Bytes(64, 0xFF), emulator.eeprom(256 + 24 * 8, 64)) << "records 24 to 31";
  EXPECT_EQ((Bytes{0xE7, 0x07, 0x0B, 0x05, 0x08, 0x09, 0x0A}), emulator.eeprom(192, 7));

  const DateTime before;
  const CalibrationParameters read = device->readCalibrationParameters();
  const DateTime after;

  EXPECT_EQ(huemetry::ILLUMINANT_D65, read.calibrationMatrix.illuminantObserver.illuminant);
  EXPECT_EQ(huemetry::OBSERVER_2_DEG, read.calibrationMatrix.illuminantObserver.observer);
  for (int r = 0; r < 3; ++r) {
    for (int n = 0; n < 10; ++n) {
      EXPECT_NEAR(written.calibrationMatrix.matrix[r][n], read.calibrationMatrix.matrix[r][n],
                  kHalfMillionth)
          << r << "," << n;
    }
  }
  expectTriple(written.rgbOffset, read.rgbOffset, kHalfMillionth);
  expectTriple(written.uniformityFactor, read.uniformityFactor, kHalfMillionth);
  expectTriple(ColorGeneric(1, 1, 1), read.targetCorrectionFactor, 0.0);
  expectTriple(ColorGeneric(0, 0, 0), read.targetCorrectionOffset, 0.0);
  expectSameDate(written.calibrationDateTime, read.calibrationDateTime);
  expectSameDate(dateTimeOf(2022, 1, 2, 3, 4, 5), read.targetMeasuresDateTime);

  const CalibrationData& data = read.calibrationData;
  EXPECT_EQ(huemetry::TARGETS_CHART_24, data.getTargetIndex());
  EXPECT_EQ(24u, data.getTotTargets());
  EXPECT_EQ(-1, data.uniformityTargetIndex) << "not stored";
  expectMeasure(ColorADC(4464, 65535, 513, -1.0), data.deviceMeasures[0]);
  expectMeasure(ColorADC(1000, 2000, 3000, 25.0), data.deviceMeasures[1]);
  for (int i = 2; i < 24; ++i) {
    // Temperatures on the ramp are whole sixteenths.
    expectMeasure(written.calibrationData.deviceMeasures[i], data.deviceMeasures[i]);
  }
  for (int i = 0; i < 24; ++i) {
    const bool enabled = i < 4 || (i >= 8 && i < 16) || i >= 20;
    EXPECT_EQ(enabled, data.targetEnabled[i]) << "target " << i;
  }
  expectMeasure(ColorADC(100, 110, 120, 24.5), data.calibrationTargetMeasures.black);
  expectMeasure(ColorADC(30000, 31000, 12000, -0.5), data.calibrationTargetMeasures.white);
  // Set 1's date is not stored: it is the time of reading.
  EXPECT_LE(0, data.calibrationTargetMeasures.dateTime.compare(before));
  EXPECT_GE(0, data.calibrationTargetMeasures.dateTime.compare(after));
  expectMeasure(ColorADC(5, 6, 7, 25.0), data.currentTargetMeasures.black);
  expectMeasure(ColorADC(25000, 26000, 27000, 2.5), data.currentTargetMeasures.white);
  expectSameDate(dateTimeOf(2022, 1, 2, 3, 4, 5), data.currentTargetMeasures.dateTime);

  // The drift table is not written with the calibration; the erased device answers the
  // built-in one.
  const huemetry::TemperatureDriftParameters builtIn;
  EXPECT_EQ(builtIn.totLUTEntries, read.temperatureDriftParameters.totLUTEntries);
  EXPECT_EQ(builtIn.lut[30][1], read.temperatureDriftParameters.lut[30][1]);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, CalibrationBlockSize, ::testing::Values(16, 32));

// Where the enabled-target mask is read from: the page that holds it, at 152 unless control
// register 31 names a model 0xA5 to 0xA7. A different mask waits at the other place.
TEST_F(Calibration, TheMaskFollowsTheModelCode) {
  connect();
  emulator.setEeprom(248, {3, 0x02});  // the 3-target set, version 0
  emulator.setEeprom(152, {0x05, 0x00, 0x00, 0x00});
  emulator.setEeprom(4048, {0x02, 0x00, 0x00, 0x00});
  struct Case {
    const char* what;
    std::uint32_t model;
    std::int8_t status;
    unsigned page;
    bool enabled[3];
  };
  const Case cases[] = {
      {"no model code", 0, 0, 144, {true, false, true}},
      {"model 0xA5", 0xA5, 0, 4048, {false, true, false}},
      {"model 0xA6", 0xA6, 0, 4048, {false, true, false}},
      {"model 0xA7", 0xA7, 0, 4048, {false, true, false}},
      {"model 0xA8", 0xA8, 0, 144, {true, false, true}},
      {"a firmware error on register 31", 0xA6, 5, 144, {true, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emulator.setRegister(1, 31, c.model);
    emulator.setStatus(1, 31, c.status);
    emulator.clearRequests();
    const CalibrationData targets = device->readCalibrationTargets();
    ASSERT_EQ(3u, targets.getTotTargets());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.enabled[i], targets.targetEnabled[i]) << i;
    const auto log = emulator.requests();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(kPageModule, log.back().frame.module);
    EXPECT_EQ(c.page, log.back().frame.address);
  }
}

TEST_F(Calibration, TargetSetByte) {
  connect();
  struct Case {
    const char* what;
    huemetry::CalibrationTargetIndex index;
    unsigned version;
    std::uint8_t count, setByte;
    huemetry::CalibrationTargetIndex readIndex;
    unsigned readVersion;
  };
  const Case cases[] = {
      {"no target set is stored as 15", huemetry::TARGETS_NONE, 0, 0, 0x0F, huemetry::TARGETS_NONE,
       0},
      {"version 17 is stored as 1", huemetry::TARGETS_CHART_24, 17, 24, 0x10,
       huemetry::TARGETS_CHART_24, 1},
      {"versioned set, version 1", huemetry::TARGETS_VERSIONED_SET_24, 1, 24, 0x11,
       huemetry::TARGETS_VERSIONED_SET_24, 1},
      {"3-target set", huemetry::TARGETS_SET_3, 0, 3, 0x02, huemetry::TARGETS_SET_3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device->writeCalibrationData(CalibrationData(c.index, c.version));
    EXPECT_EQ((Bytes{c.count, c.setByte}), emulator.eeprom(248, 2));
    const CalibrationData read = device->readCalibrationData();
    EXPECT_EQ(c.readIndex, read.getTargetIndex());
    EXPECT_EQ(c.readVersion, read.getTargetVersion());
    EXPECT_EQ(c.count, read.getTotTargets());
  }
}

TEST_F(Calibration, Set2AndItsDate) {
  connect();
  TargetMeasures set2(ColorADC(11, 12, 13, 25.0), ColorADC(40000, 41000, 42000, -1.0));
  set2.dateTime = dateTimeOf(2024, 3, 15, 10, 20, 30);
  device->writeTargetMeasures(set2);

  EXPECT_EQ((Bytes{0x80, 0x0C}), emulator.eeprom(230, 2));
  EXPECT_EQ((Bytes{0x80, 0xFF}), emulator.eeprom(246, 2));
  EXPECT_EQ((Bytes{0xE8, 0x07, 0x03, 0x0F, 0x0A, 0x14, 0x1E}), emulator.eeprom(232, 7));
  EXPECT_EQ(42000u, emulator.registerValue(21, 2));
  // Date bytes of 0x80 and above travel sign-extended: 0xE8 as -24.
  bool yearLowSeen = false;
  for (const auto& request : emulator.requests()) {
    if (request.frame.module == kEepromModule && request.frame.address == 232) {
      EXPECT_EQ(0xFFFFFFE8u, request.frame.value);
      yearLowSeen = true;
    }
  }
  EXPECT_TRUE(yearLowSeen);

  const TargetMeasures read = device->readTargetMeasures();
  expectMeasure(set2.black, read.black);
  expectMeasure(set2.white, read.white);
  expectSameDate(set2.dateTime, read.dateTime);
}

TEST_F(Calibration, DateSlots) {
  connect();
  EXPECT_EQ(192u, device->dateTimeRegister(0).address);
  EXPECT_EQ(232u, device->dateTimeRegister(1).address);
  EXPECT_EQ(kEepromModule, device->dateTimeRegister(1).module);
  for (int slot : {-1, 2}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(1, codeOf([&] { device->dateTimeRegister(slot); }));
    EXPECT_EQ(1, codeOf([&] { device->readDateTime(slot); }));
    EXPECT_EQ(1, codeOf([&] { device->writeDateTime(slot, DateTime()); }));
  }
  EXPECT_TRUE(emulator.requests().empty());
}

// Stored targets that don't read give no targets, and both black/white sets still read.
TEST_F(Calibration, TargetsThatDontReadGiveNoTargets) {
  connect();
  storeSet2();
  emulator.setRegister(11, 0, 77);
  struct Case {
    const char* what;
    Bytes countAndSet;
    std::int8_t setStatus;
    unsigned firmwareMinor;
    huemetry::CalibrationTargetIndex index;
    int targetsCode;  // what readCalibrationTargets throws
    int blockSize = 16;
  };
  const Case cases[] = {
      {"a count that disagrees with the set", {23, 0x00}, 0, 2, huemetry::TARGETS_NONE, 0},
      {"a count above 32", {40, 0x00}, 0, 2, huemetry::TARGETS_NONE, 0},
      {"a version the versioned set doesn't have", {24, 0x21}, 0, 2, huemetry::TARGETS_NONE, 0},
      {"firmware 1.1 reaches no target record", {24, 0x00}, 0, 1, huemetry::TARGETS_NONE, 17},
      // A failed first look at the set gives the default targets, which are no targets either.
      {"a firmware error on the set byte", {24, 0x00}, 5, 2, huemetry::TARGETS_NONE, 14},
      // The count is looked at before any page: it disagrees whatever the block size.
      {"a count that disagrees, with a block size no page moves",
       {23, 0x00},
       0,
       2,
       huemetry::TARGETS_NONE,
       0,
       24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emulator.setFirmwareVersion(1, c.firmwareMinor);
    device->forgetFirmwareVersion();
    emulator.setEeprom(248, c.countAndSet);
    emulator.setStatus(kEepromModule, 249, c.setStatus);
    device->setEEPROMBlockSize(c.blockSize);
    EXPECT_EQ(c.targetsCode, codeOf([&] { device->readCalibrationTargets(); }));
    const CalibrationData data = device->readCalibrationData();
    EXPECT_EQ(c.index, data.getTargetIndex());
    EXPECT_EQ(0u, data.getTotTargets());
    EXPECT_EQ(77, data.calibrationTargetMeasures.black.adc1);
    expectMeasure(ColorADC(5, 6, 7, 25.0), data.currentTargetMeasures.black);
  }
}

// A fault of the line while the targets are read passes to the caller: a calibration read
// without its targets would be written back without them. Each page gets 5 s, not an endless
// wait.
struct LineFault {
  const char* what;
  Fault fault;
  int code;
};

void PrintTo(const LineFault& lineFault, std::ostream* out) { *out << lineFault.what; }

class CalibrationLineFault : public Calibration, public ::testing::WithParamInterface<LineFault> {};

TEST_P(CalibrationLineFault, PassesOn) {
  connect();
  emulator.setEeprom(248, {3, 0x02});
  emulator.injectFault(GetParam().fault);
  const auto start = Clock::now();
  EXPECT_EQ(GetParam().code, codeOf([&] { device->readCalibrationParameters(); }));
  if (GetParam().code == 6) {
    EXPECT_GE(millisecondsSince(start), 5000);
    EXPECT_LT(millisecondsSince(start), 30000);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CalibrationLineFault,
    ::testing::Values(LineFault{"TheMaskPageUnanswered", Fault::noReply().on(kPageModule, 144), 6},
                      LineFault{"TheSetProbeFromAnotherModule",
                                Fault::replyFromModule(5).on(kEepromModule, 249), 15},
                      LineFault{"ATargetPageFromAnotherModule",
                                Fault::replyFromModule(5).on(kPageModule, 256), 15}),
    [](const ::testing::TestParamInfo<LineFault>& info) { return info.param.what; });

// A block size that no page moves (register 40 answering 0 or 64 at connect, as a late reply of
// another control register can make it) is refused with code 0: a calibration read passes the
// refusal on instead of answering no targets, and each write that ends with pages fails before
// it writes anything, so that the stored targets stay as they were. No drift table is stored,
// so that nothing but the targets reads by pages.
TEST_F(Calibration, ABlockSizeNoPageMovesIsRefusedBeforeAnythingIsWritten) {
  connect();
  const CalibrationParameters stored = sampleCalibration();
  device->writeCalibrationParameters(stored);
  device->disconnect();

  for (const unsigned blockSize : {0u, 64u}) {
    SCOPED_TRACE(blockSize);
    emulator.setPageSize(blockSize);
    device->connectToPort(emulator.portName());
    ASSERT_EQ(static_cast<int>(blockSize), device->getEEPROMBlockSize());
    const Bytes eeprom = emulator.eeprom(0, krx520_emulator::kEepromSize);
    emulator.clearRequests();

    EXPECT_EQ(0, codeOf([&] { device->readCalibrationParameters(); }));
    EXPECT_EQ(0, codeOf([&] { device->readCalibrationData(); }));
    EXPECT_EQ(0, codeOf([&] { device->writeCalibrationParameters(stored); }));
    EXPECT_EQ(0, codeOf([&] { device->writeCalibrationData(stored.calibrationData); }));
    EXPECT_EQ(0, codeOf([&] {
                device->writeTemperatureDriftParameters(huemetry::TemperatureDriftParameters());
              }));

    EXPECT_EQ(eeprom, emulator.eeprom(0, krx520_emulator::kEepromSize));
    const auto requests = emulator.requests();
    EXPECT_EQ(0, std::count_if(requests.begin(), requests.end(),
                               [](const auto& request) {
                                 return request.frame.direction == krx520_emulator::Frame::kWrite;
                               }))
        << "write requests";
    device->disconnect();
  }
}

// Firmware 1.1 stores the modules and the target count and set, then refuses the first page:
// the calibration date is not written.
TEST_F(Calibration, Firmware1Point1StopsAtTheFirstTargetPage) {
  connect();
  emulator.setFirmwareVersion(1, 1);
  EXPECT_EQ(17, codeOf([&] { device->writeCalibrationParameters(sampleCalibration()); }));
  EXPECT_EQ(123456790u, emulator.registerValue(7, 27));
  EXPECT_EQ(1500000u, emulator.registerValue(25, 2));
  EXPECT_EQ(0x0C40u, emulator.registerValue(15, 0));
  EXPECT_EQ((Bytes{24, 0x00}), emulator.eeprom(248, 2));
  EXPECT_TRUE(pageWrites(emulator).empty());
  EXPECT_EQ(Bytes(7, 0xFF), emulator.eeprom(192, 7));

  // The calibration reads without targets until its stored drift table, which needs pages.
  emulator.setEeprom(250, {31});
  EXPECT_EQ(17, codeOf([&] { device->readCalibrationParameters(); }));
}

// Before firmware 1.2 the firmware decides, not the block size: whatever register 40 answered at
// connect, the calibration reads give no targets for the stored set, and each write stores what
// comes before its pages and ends with 17 at the first page. Every block size sees the same
// answers and sends the same requests as block size 16.
TEST_F(Calibration, BeforeFirmware1Point2TheBlockSizePlaysNoPart) {
  connect();
  device->writeCalibrationParameters(sampleCalibration());
  storeSet2();
  device->disconnect();
  emulator.setFirmwareVersion(1, 1);

  std::vector<std::string> requestsWith16;
  for (const unsigned blockSize : {16u, 0u, 64u}) {
    SCOPED_TRACE(blockSize);
    emulator.setPageSize(blockSize);
    emulator.setEeprom(250, {0xFF});  // no drift table stored
    device->connectToPort(emulator.portName());
    ASSERT_EQ(static_cast<int>(blockSize), device->getEEPROMBlockSize());
    emulator.clearRequests();

    const CalibrationData data = device->readCalibrationData();
    EXPECT_EQ(huemetry::TARGETS_NONE, data.getTargetIndex());
    EXPECT_EQ(0u, data.getTotTargets());
    expectMeasure(ColorADC(100, 110, 120, 24.5), data.calibrationTargetMeasures.black);
    expectMeasure(ColorADC(5, 6, 7, 25.0), data.currentTargetMeasures.black);

    const CalibrationParameters read = device->readCalibrationParameters();
    EXPECT_NEAR(123.4567895, read.calibrationMatrix.matrix[0][9], kHalfMillionth);
    EXPECT_NEAR(1.5, read.uniformityFactor.component3, kHalfMillionth);
    EXPECT_EQ(huemetry::TARGETS_NONE, read.calibrationData.getTargetIndex());
    EXPECT_EQ(0u, read.calibrationData.getTotTargets());
    expectMeasure(ColorADC(30000, 31000, 12000, -0.5),
                  read.calibrationData.calibrationTargetMeasures.white);
    expectSameDate(dateTimeOf(2023, 11, 5, 8, 9, 10), read.calibrationDateTime);
    expectSameDate(dateTimeOf(2022, 1, 2, 3, 4, 5), read.targetMeasuresDateTime);
    EXPECT_EQ(huemetry::TemperatureDriftParameters().totLUTEntries,
              read.temperatureDriftParameters.totLUTEntries);

    // A stored drift table is reached only by pages.
    emulator.setEeprom(250, {31});
    EXPECT_EQ(17, codeOf([&] { device->readCalibrationParameters(); }));

    EXPECT_EQ(17, codeOf([&] { device->writeCalibrationParameters(sampleCalibration()); }));
    EXPECT_EQ(17,
              codeOf([&] { device->writeCalibrationData(sampleCalibration().calibrationData); }));
    EXPECT_EQ(17, codeOf([&] {
                device->writeTemperatureDriftParameters(huemetry::TemperatureDriftParameters());
              }));
    EXPECT_TRUE(pageWrites(emulator).empty());
    EXPECT_EQ((Bytes{31, 0x80, 0x06, 0x80, 0x15}), emulator.eeprom(250, 5))
        << "the drift table's count and bounds, written before its rows";

    std::vector<std::string> requests;
    for (const auto& request : emulator.requests()) {
      const krx520_emulator::Frame& f = request.frame;
      requests.push_back(std::string(1, static_cast<char>(f.direction)) + std::to_string(f.module) +
                         "/" + std::to_string(f.address) + "=" + std::to_string(f.value));
    }
    if (blockSize == 16) {
      requestsWith16 = requests;
    } else {
      EXPECT_EQ(requestsWith16, requests) << "the requests made with block size 16";
    }
    device->disconnect();
  }
}

// A page of the target image that the device refuses fails the write with 14, and no page
// after it goes out.
TEST_F(Calibration, ARefusedTargetPageFailsTheWrite) {
  connect();
  emulator.injectFault(Fault::pageConfirmationValue(5).on(kPageModule, 0x130));
  EXPECT_EQ(14, codeOf([&] { device->writeCalibrationParameters(sampleCalibration()); }));
  EXPECT_EQ(pagesFrom(256, 4, 16), pageWrites(emulator));
  EXPECT_EQ(Bytes(7, 0xFF), emulator.eeprom(192, 7)) << "the date comes after the targets";

  emulator.clearRequests();
  emulator.setStatus(kPageModule, 0x120, 5);
  EXPECT_EQ(14, codeOf([&] { device->writeCalibrationData(CalibrationData()); }));
  EXPECT_EQ(pagesFrom(256, 3, 16), pageWrites(emulator));
}

// A scale of 0 or below (a device never calibrated) would make every value infinite.
TEST_F(Calibration, AScaleOf0OrBelowIsRefused) {
  connect();
  for (std::uint32_t scale : {0u, static_cast<std::uint32_t>(-1000000)}) {
    SCOPED_TRACE(static_cast<int>(scale));
    emulator.setRegister(23, 0, scale);
    emulator.clearRequests();
    EXPECT_EQ(0, codeOf([&] { device->readCalibrationParameters(); }));
    EXPECT_EQ(31u, emulator.requests().size()) << "the matrix and the scale";
  }
}

}  // namespace
}  // namespace krx520_device_test
