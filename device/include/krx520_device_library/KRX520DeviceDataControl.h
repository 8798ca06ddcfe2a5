#pragma once
// Conversions between the integer forms the device keeps (16-bit temperature words, scaled
// 32-bit calibration values, seven-byte dates, the sensor configuration word) and the
// library's value records. Plain functions without state, safe from any thread.
//
// A double becomes a scaled integer by rounding half up, floor(value × scale + 0.5); one
// whose rounded value falls outside the signed 32-bit range saturates to INT32_MIN or
// INT32_MAX, and a NaN gives 0. A scaled integer becomes a double by dividing it by the scale.

#include <cstddef>
#include <cstdint>

#include "huemetry/CalibrationMatrix.h"
#include "huemetry/Colors.h"
#include "huemetry/DateTime.h"
#include "huemetry/Version.h"
#include "krx520_device_library/DeviceInitializationParameters.h"
#include "krx520_device_library/KRX520DeviceExport.h"

namespace KRX520DeviceDataControl {

// The 3 × 10 calibration matrix as scaled integers: element 3·n + r holds row r and term n, so
// the three rows of one term are adjacent.
class KRX520_DEVICE_EXPORT CalibrationMatrixFixedPoint {
 public:
  std::int32_t coefficients[30];

  CalibrationMatrixFixedPoint() : coefficients{} {}
  CalibrationMatrixFixedPoint(const CalibrationMatrixFixedPoint&) = default;
  CalibrationMatrixFixedPoint& operator=(const CalibrationMatrixFixedPoint&) = default;
  CalibrationMatrixFixedPoint& operator=(CalibrationMatrixFixedPoint&&) = default;
};
static_assert(sizeof(CalibrationMatrixFixedPoint) == 120, "crosses library boundaries by value");

// The two bytes of a 16-bit value.
struct DoubleBytesInt {
  std::int32_t lowByte;   // bits 0 to 7
  std::int32_t highByte;  // bits 8 to 15
};
static_assert(sizeof(DoubleBytesInt) == 8 && offsetof(DoubleBytesInt, lowByte) == 0 &&
                  offsetof(DoubleBytesInt, highByte) == 4,
              "DoubleBytesInt field order is part of the interface");

// The four bytes of a 32-bit value, lowest first.
struct QuadBytesInt {
  std::int32_t byte0;
  std::int32_t byte1;
  std::int32_t byte2;
  std::int32_t byte3;
};
static_assert(sizeof(QuadBytesInt) == 16 && offsetof(QuadBytesInt, byte0) == 0 &&
                  offsetof(QuadBytesInt, byte1) == 4 && offsetof(QuadBytesInt, byte2) == 8 &&
                  offsetof(QuadBytesInt, byte3) == 12,
              "QuadBytesInt field order is part of the interface");

// Temperature data word: bits 3 to 15 hold sixteenths of a degree Celsius as a two's complement
// number, bits 0 to 2 are 0; it spans -256.0 to +255.9375 °C.

// Degrees Celsius of a data word; only its low 16 bits count.
KRX520_DEVICE_EXPORT double convertDataToTemperature(int data);
// The data word of a temperature, floored to the sixteenth of a degree. A negative temperature
// also sets bit 16 (-1.0 gives 0x1FF80); only the low 16 bits are ever sent or stored.
KRX520_DEVICE_EXPORT int convertTemperatureToData(double temperature);
// As convertDataToTemperature, of the word (highByte & 0xFF) << 8 | lowByte.
KRX520_DEVICE_EXPORT double convertDoubleBytesIntToTemperature(DoubleBytesInt bytes);
// The low 16 bits of convertTemperatureToData, split into two bytes.
KRX520_DEVICE_EXPORT DoubleBytesInt convertTemperatureToDoubleBytesInt(double temperature);

// (highByte & 0xFF) << 8 | lowByte: the low byte is taken as given, not reduced to 8 bits.
KRX520_DEVICE_EXPORT int convertDoubleByteIntToInt(DoubleBytesInt bytes);
// Bits 0 to 7 and 8 to 15 of `value`.
KRX520_DEVICE_EXPORT DoubleBytesInt convertIntToDoubleByteInt(int value);
// ((byte3 << 8 | byte2) << 8 | (byte1 & 0xFF)) << 8 | byte0, in 32 bits: the little-endian
// value for bytes of 0 to 255 (only byte1 is reduced to 8 bits).
KRX520_DEVICE_EXPORT int convertQuadByteIntToInt(QuadBytesInt bytes);
// The four bytes of `value`, lowest first.
KRX520_DEVICE_EXPORT QuadBytesInt convertIntToQuadByteInt(int value);

// The firmware version held in one register: major in bits 0 to 7, minor in 8 to 15, build in
// 16 to 23, revision in 24 to 31.
KRX520_DEVICE_EXPORT huemetry::Version convertDataToFirmwareVersion(int data);

// The sensor configuration word (bit 0 lowest): setting1 & 0xF in bits 0 to 3, setting0 & 7 in
// 4 to 6, bit 7 set, bit 8 set when setting7 is not 0, setting3 & 3 in 9 to 10 only then,
// setting2 & 3 in 11 to 12, bit 15 set. setting4 to setting6 don't enter it.
KRX520_DEVICE_EXPORT int computeSensorConfigurationRegister(
    krx520_device_library::DeviceInitializationParameters parameters);
// Settings read back from a configuration word: setting3 is bits 8 to 10 less 1 (0 when they
// are all 0), and setting4 to setting7 are always 1, 3, 0 and 0. Not the inverse of
// computeSensorConfigurationRegister when setting7 was not 0.
KRX520_DEVICE_EXPORT krx520_device_library::DeviceInitializationParameters
parseSensorConfigurationRegister(int word);

// The matrix as scaled integers; its illuminant/observer pair is not carried.
KRX520_DEVICE_EXPORT CalibrationMatrixFixedPoint
convertCalibrationMatrixToCalibrationMatrixFixedPoint(huemetry::CalibrationMatrix matrix,
                                                      double scale);
// The matrix back in doubles, always under D65 / 2 degree.
KRX520_DEVICE_EXPORT huemetry::CalibrationMatrix
convertCalibrationMatrixFixedPointToCalibrationMatrix(CalibrationMatrixFixedPoint matrix,
                                                      double scale);

// EEPROM date: seven bytes, year low, year high, month, day, hour, minute, second.
// `data` must hold seven bytes; exactly seven are read or written.
KRX520_DEVICE_EXPORT huemetry::DateTime convertEEPROMDataToDateTime(char* data);
KRX520_DEVICE_EXPORT void convertDateTimeToEEPROMData(huemetry::DateTime dateTime, char* data);

// A triple as scaled integers, with temperature 0; and back, the temperature dropped.
KRX520_DEVICE_EXPORT huemetry::ColorADC convertDoubleColorCoordinatesToFixedPointColorCoordinates(
    huemetry::ColorGeneric color, double scale);
KRX520_DEVICE_EXPORT huemetry::ColorGeneric
convertFixedPointColorCoordinatesToDoubleColorCoordinates(huemetry::ColorADC color, double scale);

KRX520_DEVICE_EXPORT double fixedPointValueToDouble(int value, double scale);
KRX520_DEVICE_EXPORT int doubleToFixedPointValue(double value, double scale);

}  // namespace KRX520DeviceDataControl
