// The device library's data conversions. Expected values are the worked examples published
// with the device's integer forms, and values computed by hand from the bit layouts (each
// table row says which); round trips run over whole ranges.

#include "krx520_device_library/KRX520DeviceDataControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ddc = KRX520DeviceDataControl;
using krx520_device_library::DeviceInitializationParameters;

namespace {

// Checks the device library's conversions between host values and the device's integer forms:
// temperature words and their byte pairs, two- and four-byte integer splits, the firmware version,
// the sensor configuration word, the fixed-point calibration matrix, the seven-byte EEPROM date,
// and single and triple fixed-point values. Each group runs a table of cases in a loop under
// SCOPED_TRACE, so a failure names its row. It then adds round trips over a whole range or a fixed
// pseudo-random sequence. The tests share no state beyond these NaN and infinity constants, which
// feed the saturation rows, so they can run in any order.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// ---------------------------------------------------------------------------------------------
// Temperatures

struct TemperatureCase {
  // Label printed by SCOPED_TRACE; "published" or "hand" says where the expected values come from.
  const char* source;
  double temperature;
  int data;     // convertTemperatureToData
  int lowByte;  // convertTemperatureToDoubleBytesInt
  int highByte;
  double readBack;  // convertDataToTemperature of data
};

// Encoding traced from the rows: 25.0 x 16 = 400 = 0x190, shifted left 3 gives 0x0C80; 23.99 x 16
// = 383.84 floors to 383 = 0x17F, giving 0x0BF8. Bit 16 is set in every negative row and in no
// other, not even the saturated rows whose low 16 bits are 0xFFF8. Read back takes the low 16 bits
// as signed, shifts right 3 and divides by 16, so 0xFFF8 = -8 gives -1/16.
const TemperatureCase kTemperatures[] = {
    {"published: 25.0", 25.0, 0x0C80, 0x80, 0x0C, 25.0},
    {"published: -1.0 keeps bit 16", -1.0, 0x1FF80, 0x80, 0xFF, -1.0},
    {"published: floored to 1/16", 23.99, 0x0BF8, 0xF8, 0x0B, 23.9375},
    {"published: -0.03 floors to -1/16", -0.03, 0x1FFF8, 0xF8, 0xFF, -0.0625},
    {"published: 0.03 floors to 0", 0.03, 0, 0, 0, 0.0},
    {"published: highest", 255.9375, 0x7FF8, 0xF8, 0x7F, 255.9375},
    {"published: 256 wraps to -256", 256.0, 0x8000, 0x00, 0x80, -256.0},
    {"hand: -256 = -4096/16, (-4096 << 3) & 0x1FFFF", -256.0, 0x18000, 0x00, 0x80, -256.0},
    {"hand: -0.0 is not negative", -0.0, 0, 0, 0, 0.0},
    // Values beyond 32 bits saturate before the shift: INT32_MAX << 3 = 0xFFFFFFF8 (low 16 bits
    // 0xFFF8); INT32_MIN << 3 = 0; NaN counts as 0.
    {"hand: saturates high", 1e12, 0xFFF8, 0xF8, 0xFF, -0.0625},
    {"hand: +inf saturates high", kInf, 0xFFF8, 0xF8, 0xFF, -0.0625},
    {"hand: saturates low", -1e12, 0, 0, 0, 0.0},
    {"hand: -inf saturates low", -kInf, 0, 0, 0, 0.0},
    {"hand: NaN", kNaN, 0, 0, 0, 0.0},
};

// Every row checks both encoders and both decoders. readBack is compared exactly because every
// expected value is a multiple of 1/16, which a double holds without error.
TEST(DataControlTemperature, WorkedExamplesAndSaturation) {
  for (const TemperatureCase& c : kTemperatures) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(c.data, ddc::convertTemperatureToData(c.temperature));
    const ddc::DoubleBytesInt bytes = ddc::convertTemperatureToDoubleBytesInt(c.temperature);
    EXPECT_EQ(c.lowByte, bytes.lowByte);
    EXPECT_EQ(c.highByte, bytes.highByte);
    EXPECT_EQ(c.readBack, ddc::convertDataToTemperature(c.data));
    EXPECT_EQ(c.readBack, ddc::convertDoubleBytesIntToTemperature(bytes));
  }
}

// Only the low 16 bits are read, as a signed value, and the right shift by 3 floors toward minus
// infinity, so a word and the same word with bit 16 or higher bits set read alike.
TEST(DataControlTemperature, OnlyTheLow16BitsOfAWordCount) {
  struct Case {
    const char* source;
    int data;
    double temperature;
  };
  const Case cases[] = {
      {"published: 0xFF80 and 0x1FF80 both read -1.0", 0xFF80, -1.0},
      {"hand: upper bits ignored", 0x7FFF0C80, 25.0},
      {"hand: -1 is 0xFFFF, -1 >> 3 = -1", -1, -0.0625},
      {"hand: INT_MIN has low bits 0", INT_MIN, 0.0},
      {"hand: bits 0 to 2 floor away, 0x0C87 >> 3 = 0x190", 0x0C87, 25.0},
      {"hand: 0xFFF9 = -7, floor(-7 / 8) = -1", 0xFFF9, -0.0625},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(c.temperature, ddc::convertDataToTemperature(c.data));
  }
}

// The high byte is masked to 8 bits and shifted left 8, and the low byte is ORed in unmasked, so
// stray low-byte bits land in the high byte's place.
TEST(DataControlTemperature, TwoBytesCombineWithTheHighByteReducedAndTheLowByteAsGiven) {
  struct Case {
    const char* source;
    ddc::DoubleBytesInt bytes;
    double temperature;
  };
  const Case cases[] = {
      {"published: {0x80, 0x0C} = 25.0", {0x80, 0x0C}, 25.0},
      {"hand: high byte 0x10C counts as 0x0C", {0x80, 0x10C}, 25.0},
      {"hand: low byte 0x180 ORs into bit 8: 0x0D80 = 27.0", {0x180, 0x0C}, 27.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(c.temperature, ddc::convertDoubleBytesIntToTemperature(c.bytes));
  }
}

// The loop covers 8192 steps, the full signed range of the 13 bits the word holds above bits 0 to
// 2.
TEST(DataControlTemperature, EveryStepOfTheRangeRoundTrips) {
  // Every sixteenth of a degree from -256.0 to 255.9375: temperature -> word -> temperature is
  // exact, and so is word -> temperature -> word for every 16-bit word with bits 0 to 2 clear.
  for (int sixteenths = -4096; sixteenths <= 4095; ++sixteenths) {
    const double t = sixteenths / 16.0;
    // ASSERT rather than EXPECT stops at the first failing step instead of reporting thousands.
    ASSERT_EQ(t, ddc::convertDataToTemperature(ddc::convertTemperatureToData(t))) << t;
    ASSERT_EQ(t,
              ddc::convertDoubleBytesIntToTemperature(ddc::convertTemperatureToDoubleBytesInt(t)))
        << t;
  }
  for (int word = 0; word <= 0xFFF8; word += 8) {
    const double t = ddc::convertDataToTemperature(word);
    // The mask drops bit 16, which the encoder adds for negative temperatures but which a 16-bit
    // word cannot carry.
    ASSERT_EQ(word, ddc::convertTemperatureToData(t) & 0xFFFF) << word;
  }
}

// ---------------------------------------------------------------------------------------------
// Byte splits and the firmware version

TEST(DataControlBytes, TwoByteSplitsAndCombinations) {
  // Splits take bits 0 to 7 and 8 to 15, so bits above 15 and the sign never reach the bytes.
  struct Split {
    const char* source;
    int value;
    int lowByte;
    int highByte;
  };
  const Split splits[] = {
      {"hand", 0x1234, 0x34, 0x12},
      {"hand: upper bits dropped", 0x7FFF1234, 0x34, 0x12},
      {"hand: -1 is all ones", -1, 0xFF, 0xFF},
      {"hand: INT_MIN", INT_MIN, 0, 0},
  };
  for (const Split& s : splits) {
    SCOPED_TRACE(s.source);
    const ddc::DoubleBytesInt bytes = ddc::convertIntToDoubleByteInt(s.value);
    EXPECT_EQ(s.lowByte, bytes.lowByte);
    EXPECT_EQ(s.highByte, bytes.highByte);
    // A split and recombine keeps only the low 16 bits of the value.
    EXPECT_EQ(s.value & 0xFFFF, ddc::convertDoubleByteIntToInt(bytes));
  }

  struct Combination {
    const char* source;
    ddc::DoubleBytesInt bytes;
    int value;
  };
  // Combining computes ((high & 0xFF) << 8) | low, so a low byte of -1 ORs all ones over the whole
  // int.
  const Combination combinations[] = {
      {"hand", {0x34, 0x12}, 0x1234},
      {"hand: high byte reduced to 8 bits", {0x34, 0x312}, 0x1234},
      {"hand: low byte ORed as given", {0x134, 0x12}, 0x1334},
      {"hand: a negative low byte sets every upper bit", {-1, 0}, -1},
  };
  for (const Combination& c : combinations) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(c.value, ddc::convertDoubleByteIntToInt(c.bytes));
  }
}

// Bytes run little-endian: byte0 holds bits 0 to 7 and byte3 bits 24 to 31, so negative values
// split into their two's complement bytes and recombine exactly.
TEST(DataControlBytes, FourByteSplitsAndCombinations) {
  struct Split {
    const char* source;
    int value;
    ddc::QuadBytesInt bytes;
  };
  const Split splits[] = {
      {"hand: little-endian", 0x04030201, {1, 2, 3, 4}},
      {"hand: -2 = 0xFFFFFFFE", -2, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"hand: INT_MIN = 0x80000000", INT_MIN, {0, 0, 0, 0x80}},
      {"hand: INT_MAX", INT_MAX, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const Split& s : splits) {
    SCOPED_TRACE(s.source);
    const ddc::QuadBytesInt bytes = ddc::convertIntToQuadByteInt(s.value);
    EXPECT_EQ(s.bytes.byte0, bytes.byte0);
    EXPECT_EQ(s.bytes.byte1, bytes.byte1);
    EXPECT_EQ(s.bytes.byte2, bytes.byte2);
    EXPECT_EQ(s.bytes.byte3, bytes.byte3);
    EXPECT_EQ(s.value, ddc::convertQuadByteIntToInt(s.bytes));
  }

  struct Combination {
    const char* source;
    ddc::QuadBytesInt bytes;
    int value;
  };
  // Only byte1 is masked. byte2's extra bit lands in byte3's place, and byte3 shifted left 24
  // keeps only its low 8 bits in 32 bits: 0x1FF << 24 leaves 0xFF000000 = -16777216.
  const Combination combinations[] = {
      {"hand: byte1 reduced to 8 bits", {1, 0x102, 3, 4}, 0x04030201},
      {"hand: byte2 as given, ((4 << 8 | 0x103) << 8 | 2) << 8 | 1", {1, 2, 0x103, 4}, 0x05030201},
      {"hand: byte3's upper bits leave the 32 bits", {0, 0, 0, 0x1FF}, -16777216},
  };
  for (const Combination& c : combinations) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(c.value, ddc::convertQuadByteIntToInt(c.bytes));
  }
}

TEST(DataControlBytes, EveryValueSurvivesFourBytes) {
  // Values spread over the whole 32-bit range by a fixed linear congruential sequence, plus
  // the ends of the range.
  std::uint32_t x = 12345;
  for (int i = 0; i < 100000; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every run and reaches
    // every part of the range.
    x = x * 1664525u + 1013904223u;
    // The conversion to int reads values above INT_MAX as negatives, so both signs are exercised.
    const int value = static_cast<int>(x);
    ASSERT_EQ(value, ddc::convertQuadByteIntToInt(ddc::convertIntToQuadByteInt(value))) << value;
  }
  for (int value : {0, 1, -1, INT_MAX, INT_MIN}) {
    EXPECT_EQ(value, ddc::convertQuadByteIntToInt(ddc::convertIntToQuadByteInt(value)));
  }
}

TEST(DataControlBytes, FirmwareVersionFromOneRegister) {
  struct Case {
    const char* source;
    int data;
    huemetry::Version version;
  };
  // The register splits like the four-byte form: byte0 is major, byte1 minor, byte2 build and
  // byte3 revision.
  const Case cases[] = {
      {"published: bytes 1, 2, 3, 4", 0x04030201, {1, 2, 3, 4}},
      {"hand: all ones", -1, {255, 255, 255, 255}},
      {"hand: firmware 1.2", 0x0201, {1, 2, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const huemetry::Version v = ddc::convertDataToFirmwareVersion(c.data);
    EXPECT_EQ(c.version.major, v.major);
    EXPECT_EQ(c.version.minor, v.minor);
    EXPECT_EQ(c.version.build, v.build);
    EXPECT_EQ(c.version.revision, v.revision);
  }
}

// ---------------------------------------------------------------------------------------------
// Sensor configuration word

DeviceInitializationParameters settings(int s0, int s1, int s2, int s3, int s4, int s5, int s6,
                                        int s7) {
  // Settings are narrowed to int8_t, so a row can pass -1 or -128 and the struct holds that signed
  // byte.
  return DeviceInitializationParameters{static_cast<std::int8_t>(s0), static_cast<std::int8_t>(s1),
                                        static_cast<std::int8_t>(s2), static_cast<std::int8_t>(s3),
                                        static_cast<std::int8_t>(s4), static_cast<std::int8_t>(s5),
                                        static_cast<std::int8_t>(s6), static_cast<std::int8_t>(s7)};
}

// The struct is compared field by field so a failure names the setting that differs.
void expectSettings(const DeviceInitializationParameters& expected,
                    const DeviceInitializationParameters& got) {
  EXPECT_EQ(expected.setting0, got.setting0);
  EXPECT_EQ(expected.setting1, got.setting1);
  EXPECT_EQ(expected.setting2, got.setting2);
  EXPECT_EQ(expected.setting3, got.setting3);
  EXPECT_EQ(expected.setting4, got.setting4);
  EXPECT_EQ(expected.setting5, got.setting5);
  EXPECT_EQ(expected.setting6, got.setting6);
  EXPECT_EQ(expected.setting7, got.setting7);
}

TEST(DataControlSensorConfiguration, WordsFromSettings) {
  struct Case {
    const char* source;
    DeviceInitializationParameters settings;
    int word;
  };
  // Layout, as the rows bear out: setting1 in bits 0 to 3, setting0 in bits 4 to 6, bit 7 always
  // set, bit 8 set when setting7 is non-zero, setting3 in bits 9 and 10 only then, setting2 in
  // bits 11 and 12, bit 15 always set. For 3, 5, 2, 1 with setting7 1: 0x8000 | 0x1000 | 0x0300 |
  // 0x0080 | 0x0030 | 0x0005 = 0x93B5.
  const Case cases[] = {
      {"published: all zero", settings(0, 0, 0, 0, 0, 0, 0, 0), 0x8080},
      {"published: setting7 lets setting3 in", settings(3, 5, 2, 1, 0, 0, 0, 1), 0x93B5},
      {"published: setting7 0 keeps it out", settings(3, 5, 2, 1, 0, 0, 0, 0), 0x90B5},
      {"hand: settings 4 to 6 don't enter", settings(0, 0, 0, 0, 127, -128, 55, 0), 0x8080},
      // 0x000F | 0x0070 | 0x0080 | 0x0100 | 0x0600 | 0x1800 | 0x8000
      {"hand: -1 everywhere, each reduced to its width", settings(-1, -1, -1, -1, -1, -1, -1, -1),
       0x9FFF},
      {"hand: setting7 -128 counts as non-zero", settings(0, 0, 0, 3, 0, 0, 0, -128), 0x8780},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(c.word, ddc::computeSensorConfigurationRegister(c.settings));
  }
}

TEST(DataControlSensorConfiguration, SettingsFromWords) {
  struct Case {
    const char* source;
    int word;
    DeviceInitializationParameters settings;
  };
  // Parsing reads setting0 to setting2 back from their bits. setting3 is bits 8 to 10 with bit 8
  // cleared, so 0x93B5's 0b011 gives 2. setting4 and setting5 always come back as 1 and 3, and
  // setting6 and setting7 as 0.
  const Case cases[] = {
      {"published: 0x93B5", 0x93B5, settings(3, 5, 2, 2, 1, 3, 0, 0)},
      {"hand: bits 8 to 10 clear give setting3 0", 0x8080, settings(0, 0, 0, 0, 1, 3, 0, 0)},
      {"hand: bit 8 alone gives setting3 0", 0x0100, settings(0, 0, 0, 0, 1, 3, 0, 0)},
      {"hand: bits 8 to 10 all set give 6", 0x9FFF, settings(7, 15, 3, 6, 1, 3, 0, 0)},
      {"hand: upper 16 bits ignored", -1, settings(7, 15, 3, 6, 1, 3, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    expectSettings(c.settings, ddc::parseSensorConfigurationRegister(c.word));
  }
}

TEST(DataControlSensorConfiguration, ParsedSettingsBuildAWordWithBits8To10Clear) {
  // All 65536 words are swept. The parsed setting7 is 0, so the rebuilt word leaves setting3 and
  // bit 8 out.
  for (int word = 0; word <= 0xFFFF; ++word) {
    const int rebuilt =
        ddc::computeSensorConfigurationRegister(ddc::parseSensorConfigurationRegister(word));
    ASSERT_EQ(0, rebuilt & 0x0700) << word;
    ASSERT_EQ(word & 0x187F, rebuilt & 0x187F) << word;  // bits 0 to 6, 11 and 12 carried over
    // The mask covers bits 7 to 10 and 13 to 15. Of these only the two fixed bits, 7 and 15, may
    // be set.
    ASSERT_EQ(0x8080, rebuilt & 0xE780) << word;
  }
}

// ---------------------------------------------------------------------------------------------
// Calibration matrix

TEST(DataControlMatrix, ElementsAreLaidOutTermByTerm) {
  // Hand: entry (r, n) = 10 r + n + 0.25; with the scale 4 it is 40 r + 4 n + 1 exactly, at
  // element 3 n + r.
  huemetry::CalibrationMatrix m;
  // The fractional 0.25 makes each entry exact at scale 4, so both directions can be checked with
  // exact equality.
  for (int r = 0; r < 3; ++r) {
    for (int n = 0; n < 10; ++n) m.matrix[r][n] = 10 * r + n + 0.25;
  }
  const ddc::CalibrationMatrixFixedPoint fixed =
      ddc::convertCalibrationMatrixToCalibrationMatrixFixedPoint(m, 4.0);
  for (int r = 0; r < 3; ++r) {
    for (int n = 0; n < 10; ++n) {
      // Element 3n + r puts the three rows of one term next to each other: term 0 fills elements 0
      // to 2.
      EXPECT_EQ(40 * r + 4 * n + 1, fixed.coefficients[3 * n + r]) << r << "," << n;
    }
  }
  const huemetry::CalibrationMatrix back =
      ddc::convertCalibrationMatrixFixedPointToCalibrationMatrix(fixed, 4.0);
  for (int r = 0; r < 3; ++r) {
    for (int n = 0; n < 10; ++n) EXPECT_EQ(10 * r + n + 0.25, back.matrix[r][n]);
  }
}

TEST(DataControlMatrix, RoundTripWithTheDeviceScaleKeepsSixDecimalsAndComesBackAsD65TwoDegrees) {
  huemetry::CalibrationMatrix m(
      huemetry::ColorIlluminantObserver(huemetry::ILLUMINANT_F11, huemetry::OBSERVER_10_DEG));
  // A separately seeded sequence, so these coefficients differ from the ones in the four-byte
  // test.
  std::uint32_t x = 2024;
  for (int r = 0; r < 3; ++r) {
    for (int n = 0; n < 10; ++n) {
      x = x * 1664525u + 1013904223u;
      // x / 2^32 lies in [0, 1), giving entries in [-200, 200). At scale 1e6 that is at most 2e8,
      // well inside the int range, so no entry saturates.
      m.matrix[r][n] = (x / 4294967296.0 - 0.5) * 400.0;  // -200 to 200
    }
  }
  const huemetry::CalibrationMatrix back =
      ddc::convertCalibrationMatrixFixedPointToCalibrationMatrix(
          ddc::convertCalibrationMatrixToCalibrationMatrixFixedPoint(m, 1000000.0), 1000000.0);
  for (int r = 0; r < 3; ++r) {
    // The tolerance is half of one step at scale 1e6, the most that rounding to the nearest step
    // can lose.
    for (int n = 0; n < 10; ++n) EXPECT_NEAR(m.matrix[r][n], back.matrix[r][n], 0.0000005);
  }
  // The illuminant and observer are not carried through the fixed-point form: F11 at 10 degrees
  // goes in and D65 at 2 degrees comes out.
  EXPECT_EQ(huemetry::ILLUMINANT_D65, back.illuminantObserver.illuminant);
  EXPECT_EQ(huemetry::OBSERVER_2_DEG, back.illuminantObserver.observer);
}

TEST(DataControlMatrix, CoefficientsOutOfRangeSaturate) {
  huemetry::CalibrationMatrix m;
  m.matrix[0][0] = 5000.0;  // 5e9 at the device scale: beyond 32 bits
  m.matrix[1][0] = -5000.0;
  m.matrix[2][0] = kNaN;
  const ddc::CalibrationMatrixFixedPoint fixed =
      ddc::convertCalibrationMatrixToCalibrationMatrixFixedPoint(m, 1000000.0);
  // Elements 0, 1 and 2 are term 0 of rows 0, 1 and 2, so each saturated entry lands in its own
  // slot.
  EXPECT_EQ(INT_MAX, fixed.coefficients[0]);
  EXPECT_EQ(INT_MIN, fixed.coefficients[1]);
  EXPECT_EQ(0, fixed.coefficients[2]);
}

TEST(DataControlMatrix, ANewFixedPointMatrixIsAllZero) {
  // A default-constructed matrix has all 30 coefficients zero, the ten terms of each of the three
  // rows.
  const ddc::CalibrationMatrixFixedPoint fixed;
  for (int i = 0; i < 30; ++i) EXPECT_EQ(0, fixed.coefficients[i]);
}

// ---------------------------------------------------------------------------------------------
// EEPROM date

TEST(DataControlDate, SevenBytesBothWays) {
  // Byte order: year low byte, year high byte, then month, day, hour, minute and second, one byte
  // each. 2024 = 0x07E8 gives 0xE8, 0x07.
  struct Case {
    const char* source;
    std::uint32_t year, month, day, hour, minute, second;
    unsigned char bytes[7];
  };
  // clang-format off
  const Case cases[] = {
      {"published: 2024-03-15 10:20:30", 2024, 3, 15, 10, 20, 30,
       {0xE8, 0x07, 0x03, 0x0F, 0x0A, 0x14, 0x1E}},
      {"hand: every byte 0xFF is 65535-255-255 255:255:255", 65535, 255, 255, 255, 255, 255,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"hand: all zero", 0, 0, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    huemetry::DateTime d;
    d.year = c.year;
    d.month = c.month;
    d.day = c.day;
    d.hour = c.hour;
    d.minute = c.minute;
    d.second = c.second;
    char written[8];
    // The eighth byte is a marker outside the seven the encoder may write, and the check after the
    // call proves it was left alone.
    std::fill(written, written + 8, '\x5A');
    ddc::convertDateTimeToEEPROMData(d, written);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(c.bytes[i], static_cast<unsigned char>(written[i])) << i;
    EXPECT_EQ('\x5A', written[7]) << "exactly seven bytes are written";

    char stored[7];
    for (int i = 0; i < 7; ++i) stored[i] = static_cast<char>(c.bytes[i]);
    const huemetry::DateTime read = ddc::convertEEPROMDataToDateTime(stored);
    EXPECT_EQ(c.year, read.year);
    EXPECT_EQ(c.month, read.month);
    EXPECT_EQ(c.day, read.day);
    EXPECT_EQ(c.hour, read.hour);
    EXPECT_EQ(c.minute, read.minute);
    EXPECT_EQ(c.second, read.second);
  }
}

TEST(DataControlDate, FieldsWiderThanTheirBytesKeepTheirLow8Bits) {
  huemetry::DateTime d;
  // Only bits 0 to 15 of the year are written, so 0x1FFFF gives two 0xFF bytes. Day 256 and hour
  // 0xFFFFFFFF keep their low 8 bits, 0 and 0xFF.
  d.year = 0x1FFFF;  // hand: 0xFF, (0x1FFFF >> 8) & 0xFF = 0xFF
  d.month = 300;     // hand: 300 & 0xFF = 44
  d.day = 256;
  d.hour = 0xFFFFFFFFu;
  d.minute = 59;
  d.second = 0x13B;  // hand: 0x3B = 59
  char written[7];
  ddc::convertDateTimeToEEPROMData(d, written);
  const unsigned char expected[7] = {0xFF, 0xFF, 44, 0, 0xFF, 59, 59};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(expected[i], static_cast<unsigned char>(written[i])) << i;
}

// ---------------------------------------------------------------------------------------------
// Color triples and single values

TEST(DataControlFixedPoint, SingleValuesRoundHalfUpAndSaturate) {
  struct Case {
    const char* source;
    double value;
    double scale;
    int fixed;
  };
  // The rows match floor(value x scale + 0.5) saturated to the int range, with NaN giving 0: -2.5
  // + 0.5 = -2; 0.125 x 100 + 0.5 = 13; -2147483648.6 + 0.5 floors to -2147483649, below INT_MIN,
  // so it saturates; a zero scale gives floor(0.5) = 0.
  const Case cases[] = {
      {"published: 2.5 -> 3", 2.5, 1.0, 3},
      {"published: -2.5 -> -2 (half up, not away from zero)", -2.5, 1.0, -2},
      {"published: 0.125 x 100 -> 13", 0.125, 100.0, 13},
      {"hand: -0.125 x 100 = -12.5 -> -12", -0.125, 100.0, -12},
      {"hand: -2.6 -> -3", -2.6, 1.0, -3},
      {"hand: device scale", 1.5, 1000000.0, 1500000},
      {"hand: largest that fits", 2147483647.0, 1.0, INT_MAX},
      {"hand: smallest that fits", -2147483648.0, 1.0, INT_MIN},
      {"hand: just below the range", -2147483648.6, 1.0, INT_MIN},
      {"hand: far above", 1e10, 1.0, INT_MAX},
      {"hand: far below", -1e10, 1.0, INT_MIN},
      {"hand: +inf", kInf, 1.0, INT_MAX},
      {"hand: -inf", -kInf, 1.0, INT_MIN},
      {"hand: NaN", kNaN, 1.0, 0},
      {"hand: a zero scale makes 0 x 0 + 0.5 -> 0", 123.0, 0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(c.fixed, ddc::doubleToFixedPointValue(c.value, c.scale));
  }
  // Exact comparison with 0.13 works when the result is 13 / 100, because the division rounds to
  // the nearest double, the same one the literal names.
  EXPECT_EQ(0.13, ddc::fixedPointValueToDouble(13, 100.0));
  EXPECT_EQ(-2.0, ddc::fixedPointValueToDouble(-2, 1.0));
  EXPECT_EQ(-2147483648.0, ddc::fixedPointValueToDouble(INT_MIN, 1.0));
  EXPECT_EQ(1.5, ddc::fixedPointValueToDouble(1500000, 1000000.0));
}

TEST(DataControlFixedPoint, TriplesBothWays) {
  // Hand: 0.125, -0.125 and 2.5 at the scale 100 round half up to 13, -12 and 250.
  const huemetry::ColorADC fixed = ddc::convertDoubleColorCoordinatesToFixedPointColorCoordinates(
      huemetry::ColorGeneric(0.125, -0.125, 2.5), 100.0);
  EXPECT_EQ(13, fixed.adc1);
  EXPECT_EQ(-12, fixed.adc2);
  EXPECT_EQ(250, fixed.adc3);
  // Converting to the fixed-point triple leaves the temperature at 0.0.
  EXPECT_EQ(0.0, fixed.temperature);

  const huemetry::ColorGeneric back =
      ddc::convertFixedPointColorCoordinatesToDoubleColorCoordinates(
          huemetry::ColorADC(13, -12, 250, 36.6), 100.0);
  EXPECT_EQ(0.13, back.component1);
  EXPECT_EQ(-0.12, back.component2);
  EXPECT_EQ(2.5, back.component3);

  const huemetry::ColorADC saturated =
      ddc::convertDoubleColorCoordinatesToFixedPointColorCoordinates(
          huemetry::ColorGeneric(1e300, -1e300, kNaN), 1.0);
  // Each component saturates or maps NaN to 0 on its own, as the single-value conversion does.
  EXPECT_EQ(INT_MAX, saturated.adc1);
  EXPECT_EQ(INT_MIN, saturated.adc2);
  EXPECT_EQ(0, saturated.adc3);
}

}  // namespace
