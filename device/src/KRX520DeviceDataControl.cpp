#include "krx520_device_library/KRX520DeviceDataControl.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace KRX520DeviceDataControl {

using krx520_device_library::DeviceInitializationParameters;

namespace {

constexpr int kMatrixRows = 3;
constexpr int kMatrixTerms = 10;

// A floored double as a signed 32-bit integer: out of range saturates, NaN gives 0, so that no
// value a caller or a device hands us makes the conversion undefined.
std::int32_t saturatedInt32(double floored) {
  if (std::isnan(floored)) return 0;
  if (floored >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (floored <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(floored);
}

// Round half up: floor(value × scale + 0.5). Half-way values go up, so -2.5 gives -2.
std::int32_t roundHalfUp(double value, double scale) {
  return saturatedInt32(std::floor(value * scale + 0.5));
}

// Bit work is done on unsigned 32-bit values, where shifts and wrap-around are defined; the
// result is then read back as two's complement.
std::uint32_t bitsOf(std::int32_t value) { return static_cast<std::uint32_t>(value); }

std::int32_t signedOf(std::uint32_t bits) {
  return bits <= 0x7FFFFFFFu ? static_cast<std::int32_t>(bits)
                             : -static_cast<std::int32_t>(~bits) - 1;
}

// Bits 0 to 15 of a word, sign-extended from bit 15.
std::int32_t signExtend16(std::uint32_t word) {
  const std::int32_t low = static_cast<std::int32_t>(word & 0xFFFFu);
  return (low & 0x8000) != 0 ? low - 0x10000 : low;
}

// v >> 3 of a signed value: the floor of v / 8, also for negative v.
std::int32_t floorDivideBy8(std::int32_t v) { return v >= 0 ? v / 8 : -((-v + 7) / 8); }

double temperatureOfWord(std::uint32_t word) { return floorDivideBy8(signExtend16(word)) * 0.0625; }

std::uint32_t lowBits(std::int8_t setting, std::uint32_t mask) {
  return static_cast<std::uint8_t>(setting) & mask;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Temperatures

double convertDataToTemperature(int data) { return temperatureOfWord(bitsOf(data)); }

int convertTemperatureToData(double temperature) {
  const std::int32_t sixteenths = saturatedInt32(std::floor(temperature * 16.0));
  // A negative temperature keeps bit 16 of the shifted value (-1.0 gives 0x1FF80); the device
  // only ever sees the low 16 bits.
  const std::uint32_t mask = temperature < 0.0 ? 0x1FFFFu : 0xFFFFu;
  return signedOf((bitsOf(sixteenths) << 3) & mask);
}

double convertDoubleBytesIntToTemperature(DoubleBytesInt bytes) {
  return temperatureOfWord(((bitsOf(bytes.highByte) & 0xFFu) << 8) | bitsOf(bytes.lowByte));
}

DoubleBytesInt convertTemperatureToDoubleBytesInt(double temperature) {
  const std::uint32_t word = bitsOf(convertTemperatureToData(temperature));
  return DoubleBytesInt{static_cast<std::int32_t>(word & 0xFFu),
                        static_cast<std::int32_t>((word >> 8) & 0xFFu)};
}

// ---------------------------------------------------------------------------------------------
// Byte splits

int convertDoubleByteIntToInt(DoubleBytesInt bytes) {
  return signedOf(((bitsOf(bytes.highByte) & 0xFFu) << 8) | bitsOf(bytes.lowByte));
}

DoubleBytesInt convertIntToDoubleByteInt(int value) {
  const std::uint32_t bits = bitsOf(value);
  return DoubleBytesInt{static_cast<std::int32_t>(bits & 0xFFu),
                        static_cast<std::int32_t>((bits >> 8) & 0xFFu)};
}

int convertQuadByteIntToInt(QuadBytesInt bytes) {
  // Only byte1 is reduced to 8 bits; the others are combined as given (the device services
  // read four EEPROM bytes into one value by this same formula).
  std::uint32_t bits = (bitsOf(bytes.byte3) << 8) | bitsOf(bytes.byte2);
  bits = (bits << 8) | (bitsOf(bytes.byte1) & 0xFFu);
  bits = (bits << 8) | bitsOf(bytes.byte0);
  return signedOf(bits);
}

QuadBytesInt convertIntToQuadByteInt(int value) {
  const std::uint32_t bits = bitsOf(value);
  return QuadBytesInt{static_cast<std::int32_t>(bits & 0xFFu),
                      static_cast<std::int32_t>((bits >> 8) & 0xFFu),
                      static_cast<std::int32_t>((bits >> 16) & 0xFFu),
                      static_cast<std::int32_t>((bits >> 24) & 0xFFu)};
}

huemetry::Version convertDataToFirmwareVersion(int data) {
  const std::uint32_t bits = bitsOf(data);
  return huemetry::Version{bits & 0xFFu, (bits >> 8) & 0xFFu, (bits >> 16) & 0xFFu,
                           (bits >> 24) & 0xFFu};
}

// ---------------------------------------------------------------------------------------------
// Sensor configuration word

int computeSensorConfigurationRegister(DeviceInitializationParameters parameters) {
  std::uint32_t word = 0x8080u;  // bits 7 and 15 are always set
  word |= lowBits(parameters.setting1, 0xF);
  word |= lowBits(parameters.setting0, 0x7) << 4;
  if (parameters.setting7 != 0) {
    word |= 0x100u | (lowBits(parameters.setting3, 0x3) << 9);
  }
  word |= lowBits(parameters.setting2, 0x3) << 11;
  return static_cast<int>(word);
}

DeviceInitializationParameters parseSensorConfigurationRegister(int word) {
  const std::uint32_t bits = bitsOf(word);
  const std::uint32_t bits8to10 = (bits >> 8) & 0x7u;
  DeviceInitializationParameters p{};
  p.setting0 = static_cast<std::int8_t>((bits >> 4) & 0x7u);
  p.setting1 = static_cast<std::int8_t>(bits & 0xFu);
  p.setting2 = static_cast<std::int8_t>((bits >> 11) & 0x3u);
  p.setting3 = static_cast<std::int8_t>(bits8to10 != 0 ? bits8to10 - 1 : 0);
  // The device's word doesn't hold these; the library answers its usual values.
  p.setting4 = 1;
  p.setting5 = 3;
  p.setting6 = 0;
  p.setting7 = 0;
  return p;
}

// ---------------------------------------------------------------------------------------------
// Calibration matrix

CalibrationMatrixFixedPoint convertCalibrationMatrixToCalibrationMatrixFixedPoint(
    huemetry::CalibrationMatrix matrix, double scale) {
  CalibrationMatrixFixedPoint fixed;
  for (int r = 0; r < kMatrixRows; ++r) {
    for (int n = 0; n < kMatrixTerms; ++n) {
      fixed.coefficients[3 * n + r] = roundHalfUp(matrix.matrix[r][n], scale);
    }
  }
  return fixed;
}

huemetry::CalibrationMatrix convertCalibrationMatrixFixedPointToCalibrationMatrix(
    CalibrationMatrixFixedPoint matrix, double scale) {
  huemetry::CalibrationMatrix result;  // D65 / 2 degree: the device doesn't keep the pair
  for (int r = 0; r < kMatrixRows; ++r) {
    for (int n = 0; n < kMatrixTerms; ++n) {
      result.matrix[r][n] = fixedPointValueToDouble(matrix.coefficients[3 * n + r], scale);
    }
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// EEPROM date

huemetry::DateTime convertEEPROMDataToDateTime(char* data) {
  const auto byte = [data](int i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(data[i]));
  };
  huemetry::DateTime dateTime;
  dateTime.year = byte(0) + 256u * byte(1);
  dateTime.month = byte(2);
  dateTime.day = byte(3);
  dateTime.hour = byte(4);
  dateTime.minute = byte(5);
  dateTime.second = byte(6);
  return dateTime;
}

void convertDateTimeToEEPROMData(huemetry::DateTime dateTime, char* data) {
  const auto byte = [](std::uint32_t value) {
    return static_cast<char>(static_cast<unsigned char>(value & 0xFFu));
  };
  data[0] = byte(dateTime.year);
  data[1] = byte(dateTime.year >> 8);
  data[2] = byte(dateTime.month);
  data[3] = byte(dateTime.day);
  data[4] = byte(dateTime.hour);
  data[5] = byte(dateTime.minute);
  data[6] = byte(dateTime.second);
}

// ---------------------------------------------------------------------------------------------
// Color triples and single values

huemetry::ColorADC convertDoubleColorCoordinatesToFixedPointColorCoordinates(
    huemetry::ColorGeneric color, double scale) {
  return huemetry::ColorADC(roundHalfUp(color.component1, scale),
                            roundHalfUp(color.component2, scale),
                            roundHalfUp(color.component3, scale), 0.0);
}

huemetry::ColorGeneric convertFixedPointColorCoordinatesToDoubleColorCoordinates(
    huemetry::ColorADC color, double scale) {
  return huemetry::ColorGeneric(fixedPointValueToDouble(color.adc1, scale),
                                fixedPointValueToDouble(color.adc2, scale),
                                fixedPointValueToDouble(color.adc3, scale));
}

double fixedPointValueToDouble(int value, double scale) {
  return static_cast<double>(value) / scale;
}

int doubleToFixedPointValue(double value, double scale) { return roundHalfUp(value, scale); }

}  // namespace KRX520DeviceDataControl
