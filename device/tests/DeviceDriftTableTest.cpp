// The temperature drift table kept in the device, against the emulated device: the bytes of its
// EEPROM area (worked out by hand from the layout: row count at 250, bounds at 251-254, rows of
// 14 bytes from 512), the table read back, and the factor at one temperature from the two rows
// that bracket it.

#include <cmath>
#include <limits>
#include <vector>

#include "huemetry/TemperatureDriftParameters.h"
#include "krx_testing/krx520_device_library/DeviceTestSupport.h"

namespace krx520_device_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using huemetry::ColorGeneric;
using huemetry::TemperatureDriftParameters;

constexpr unsigned kEepromModule = 160;
constexpr unsigned kPageModule = 29;
constexpr unsigned kRows = 512;

// EEPROM byte addresses read through module 160, in order.
std::vector<unsigned> eepromBytesRead(const EmulatedDevice& emulator) {
  std::vector<unsigned> addresses;
  for (const auto& request : emulator.requests()) {
    if (request.frame.module == kEepromModule) addresses.push_back(request.frame.address);
  }
  return addresses;
}

std::vector<unsigned> range(unsigned first, unsigned count) {
  std::vector<unsigned> addresses;
  for (unsigned i = 0; i < count; ++i) addresses.push_back(first + i);
  return addresses;
}

std::vector<unsigned> concat(std::vector<unsigned> a, const std::vector<unsigned>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void expectTriple(const ColorGeneric& expected, const ColorGeneric& actual, double tolerance) {
  EXPECT_NEAR(expected.component1, actual.component1, tolerance);
  EXPECT_NEAR(expected.component2, actual.component2, tolerance);
  EXPECT_NEAR(expected.component3, actual.component3, tolerance);
}

class DriftTable : public DeviceOnEmulator {
 protected:
  // The built-in table (31 rows, 13 to 43 degrees) stored in the device.
  void storeBuiltInTable() {
    device->writeTemperatureDriftParameters(TemperatureDriftParameters());
    emulator.clearRequests();
  }
};

TEST_F(DriftTable, TheBuiltInTableWrittenAndReadBack) {
  connect();
  const TemperatureDriftParameters builtIn;
  device->writeTemperatureDriftParameters(builtIn);

  // Count 31; bounds 13.0 and 43.0 as the words 0x0680 and 0x1580.
  EXPECT_EQ((Bytes{31, 0x80, 0x06, 0x80, 0x15}), emulator.eeprom(250, 5));
  // Row 0: 13.0 degrees, 0.98178, 0.981961, 0.999208 × 1,000,000.
  EXPECT_EQ(
      (Bytes{0x80, 0x06, 0x14, 0xFB, 0x0E, 0x00, 0xC9, 0xFB, 0x0E, 0x00, 0x28, 0x3F, 0x0F, 0x00}),
      emulator.eeprom(kRows, 14));
  // Row 30: 43.0 degrees, 1.030295, 1.02859, 1.006294.
  EXPECT_EQ(
      (Bytes{0x80, 0x15, 0x97, 0xB8, 0x0F, 0x00, 0xEE, 0xB1, 0x0F, 0x00, 0xD6, 0x5A, 0x0F, 0x00}),
      emulator.eeprom(kRows + 14 * 30, 14));
  // Every row's temperature word is 13 + i degrees.
  for (unsigned i = 0; i < 31; ++i) {
    const unsigned word = (13 + i) * 16 * 8;
    EXPECT_EQ((Bytes{static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8)}),
              emulator.eeprom(kRows + 14 * i, 2))
        << "row " << i;
  }
  // Rows 31 to 71 and the 16 bytes past row 71 stay erased.
  EXPECT_EQ(Bytes(1024 - 31 * 14, 0xFF), emulator.eeprom(kRows + 31 * 14, 1024 - 31 * 14));
  unsigned pages = 0;
  for (const auto& request : emulator.requests()) {
    if (request.frame.module == kPageModule) {
      EXPECT_EQ(kRows + 16 * pages, request.frame.address);
      ++pages;
    }
  }
  EXPECT_EQ(64u, pages);

  const TemperatureDriftParameters read = device->readTemperatureDriftParameters();
  EXPECT_EQ(31u, read.totLUTEntries);
  EXPECT_EQ(13.0, read.lutBounds.minTemperature);
  EXPECT_EQ(43.0, read.lutBounds.maxTemperature);
  for (unsigned i = 0; i < 31; ++i) {
    EXPECT_EQ(13.0 + i, read.lut[i][0]);
    for (unsigned k = 1; k <= 3; ++k) {
      EXPECT_NEAR(builtIn.lut[i][k], read.lut[i][k], 0.0000005) << i << "," << k;
    }
  }
}

// Temperatures are floored to the sixteenth of a degree; factors are signed.
TEST_F(DriftTable, TemperaturesFlooredAndNegativeFactors) {
  connect(32);
  double rows[2][4] = {{20.03, -0.25, 0.5, 1.0000004}, {21.99, 2.0, -0.0000005, 0.0}};
  device->writeTemperatureDriftParameters(TemperatureDriftParameters(&rows[0][0], 2));

  // 20.03 is the word 0x0A00 (20.0), 21.99 is 0x0AF8 (21.9375); -0.25 is -250000.
  EXPECT_EQ((Bytes{2, 0x00, 0x0A, 0xF8, 0x0A}), emulator.eeprom(250, 5));
  EXPECT_EQ((Bytes{0x00, 0x0A, 0x70, 0x2F, 0xFC, 0xFF}), emulator.eeprom(kRows, 6));
  EXPECT_EQ(Bytes(4, 0x00), emulator.eeprom(kRows + 14 + 6, 4)) << "-0.5 rounds half up to 0";

  const TemperatureDriftParameters read = device->readTemperatureDriftParameters();
  EXPECT_EQ(2u, read.totLUTEntries);
  EXPECT_EQ(20.0, read.lutBounds.minTemperature);
  EXPECT_EQ(21.9375, read.lutBounds.maxTemperature);
  EXPECT_EQ(20.0, read.lut[0][0]);
  EXPECT_EQ(21.9375, read.lut[1][0]);
  EXPECT_EQ(-0.25, read.lut[0][1]);
  EXPECT_EQ(1.0, read.lut[0][3]);
  EXPECT_EQ(0.0, read.lut[1][2]);
  // Rows past the stored count keep the built-in table's.
  EXPECT_EQ(TemperatureDriftParameters().lut[2][1], read.lut[2][1]);
}

// The factor at one temperature reads the count, the bounds, the scale and 12 bytes of each of
// the two bracketing rows: 30 transactions once the firmware version is known.
TEST_F(DriftTable, FactorFromTheTwoBracketingRows) {
  connect();
  storeBuiltInTable();
  const ColorGeneric midway = device->getTemperatureDriftScalingFactor(20.5);
  // Halfway between rows 7 (0.989933, 0.990133, 0.997935) and 8 (0.991957, 0.992128, 0.998437).
  expectTriple(ColorGeneric(0.990945, 0.9911305, 0.998186), midway, 1e-12);
  EXPECT_EQ(30u, emulator.requests().size());
  EXPECT_EQ(concat(concat(range(250, 5), range(612, 12)), range(626, 12)),
            eepromBytesRead(emulator));

  struct Case {
    double temperature;
    unsigned row;
  };
  // Below the lowest temperature row 0; above the highest and at it, row 30, read twice.
  for (const Case c : {Case{5.0, 0}, Case{50.0, 30}, Case{43.0, 30}}) {
    SCOPED_TRACE(c.temperature);
    emulator.clearRequests();
    const ColorGeneric factor = device->getTemperatureDriftScalingFactor(c.temperature);
    const TemperatureDriftParameters builtIn;
    expectTriple(ColorGeneric(builtIn.lut[c.row][1], builtIn.lut[c.row][2], builtIn.lut[c.row][3]),
                 factor, 1e-12);
    const unsigned first = kRows + 14 * c.row + 2;
    EXPECT_EQ(concat(concat(range(250, 5), range(first, 12)), range(first, 12)),
              eepromBytesRead(emulator));
  }
}

// Without a stored table (an erased EEPROM reads 255; a calibration doesn't store one) the table
// reads as the built-in one, while a factor can't be looked up.
TEST_F(DriftTable, NoStoredTable) {
  connect();
  const TemperatureDriftParameters builtIn;
  for (std::uint8_t count : {255, 0, 73}) {
    SCOPED_TRACE(static_cast<int>(count));
    emulator.setEeprom(250, {count});
    emulator.clearRequests();
    const TemperatureDriftParameters read = device->readTemperatureDriftParameters();
    EXPECT_EQ(31u, read.totLUTEntries);
    EXPECT_EQ(builtIn.lutBounds.maxTemperature, read.lutBounds.maxTemperature);
    EXPECT_EQ(builtIn.lut[12][2], read.lut[12][2]);
    EXPECT_EQ(1u, emulator.requests().size()) << "only the count";
    EXPECT_EQ(0, codeOf([&] { device->getTemperatureDriftScalingFactor(25.0); }));
  }
}

TEST_F(DriftTable, LookupsThatWouldReadOutsideTheRowsAreRefused) {
  connect();
  storeBuiltInTable();
  // 5 rows cover 4 degrees: bounds 13 to 43 would put the rows of 20.5 past them.
  emulator.setEeprom(250, {5});
  EXPECT_EQ(0, codeOf([&] { device->getTemperatureDriftScalingFactor(20.5); }));
  EXPECT_EQ(range(250, 5), eepromBytesRead(emulator)) << "no row read";
  // 5 rows from 13 to 17 degrees are fine.
  emulator.setEeprom(253, {0x80, 0x08});
  const TemperatureDriftParameters builtIn;
  expectTriple(ColorGeneric(builtIn.lut[4][1], builtIn.lut[4][2], builtIn.lut[4][3]),
               device->getTemperatureDriftScalingFactor(17.0), 1e-12);

  emulator.clearRequests();
  EXPECT_EQ(1, codeOf([&] {
              device->getTemperatureDriftScalingFactor(std::numeric_limits<double>::quiet_NaN());
            }));
  EXPECT_TRUE(emulator.requests().empty());
}

TEST_F(DriftTable, AScaleOf0OrBelowIsRefused) {
  connect();
  storeBuiltInTable();
  for (std::uint32_t scale : {0u, static_cast<std::uint32_t>(-1000000)}) {
    SCOPED_TRACE(static_cast<int>(scale));
    emulator.setRegister(23, 0, scale);
    EXPECT_EQ(0, codeOf([&] { device->readTemperatureDriftParameters(); }));
    EXPECT_EQ(0, codeOf([&] { device->getTemperatureDriftScalingFactor(20.5); }));
  }
  // The factors are divided by whatever scale the device holds.
  emulator.setRegister(23, 0, 500000);
  EXPECT_NEAR(2 * 0.98178, device->readTemperatureDriftParameters().lut[0][1], 1e-12);
}

TEST_F(DriftTable, ARefusedRowPageFailsTheWrite) {
  connect();
  emulator.injectFault(Fault::pageConfirmationValue(1).on(kPageModule, kRows + 32));
  EXPECT_EQ(14,
            codeOf([&] { device->writeTemperatureDriftParameters(TemperatureDriftParameters()); }));
  unsigned pages = 0;
  for (const auto& request : emulator.requests()) pages += request.frame.module == kPageModule;
  EXPECT_EQ(3u, pages);
}

// Before firmware 1.2 the count and bounds are reached, the rows are not.
TEST_F(DriftTable, Firmware1Point1) {
  connect();
  emulator.setFirmwareVersion(1, 1);
  EXPECT_EQ(17,
            codeOf([&] { device->writeTemperatureDriftParameters(TemperatureDriftParameters()); }));
  EXPECT_EQ((Bytes{31, 0x80, 0x06, 0x80, 0x15}), emulator.eeprom(250, 5));
  EXPECT_EQ(Bytes(14, 0xFF), emulator.eeprom(kRows, 14));

  emulator.clearRequests();
  EXPECT_EQ(17, codeOf([&] { device->readTemperatureDriftParameters(); }));
  EXPECT_EQ(6u, emulator.requests().size()) << "count, bounds and scale";
  emulator.clearRequests();
  EXPECT_EQ(17, codeOf([&] { device->getTemperatureDriftScalingFactor(20.5); }));
  EXPECT_EQ(6u, emulator.requests().size()) << "count, bounds and scale";
}

TEST_F(DriftTable, FourBytesMakeOneSignedValue) {
  connect();
  emulator.setEeprom(600, {0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0x9C, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(0x12345678, device->readQuadByteValue(Register(kEepromModule, 600, 0)));
  EXPECT_EQ(-1, device->readQuadByteValue(Register(kEepromModule, 604, 0)));
  expectTriple(ColorGeneric(3054198.96, -0.01, -1.0),
               device->readFixedPointTriple(Register(kEepromModule, 600, 0), 100.0), 1e-9);
}

}  // namespace
}  // namespace krx520_device_test
