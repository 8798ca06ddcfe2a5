// The temperature drift table kept in the device's EEPROM (little-endian):
//
//   250        row count
//   251-252    lowest temperature (temperature word)
//   253-254    highest temperature (temperature word)
//   512-1535   row i at 512 + 14·i for i = 0 to 71: temperature word, then the three channel
//              factors × the scale of module 23 as signed 32-bit values; bytes no row covers
//              are 0xFF
//
// A lookup takes row i as the lowest temperature + i, one degree per row; the rows' own
// temperatures are carried only.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "KRX520DeviceStorage.h"

namespace KRX520DeviceMain {

using huemetry::TemperatureDriftLUTBounds;
using huemetry::TemperatureDriftParameters;
using namespace storage;

namespace {

constexpr unsigned kRowCountAddress = 250;
constexpr unsigned kLowestTemperatureAddress = 251;
constexpr unsigned kHighestTemperatureAddress = 253;
constexpr unsigned kRowsAddress = 512;
constexpr unsigned kRowSize = 14;
constexpr unsigned kFactorsOffset = 2;
constexpr unsigned kRowCapacity = TemperatureDriftParameters::kLutCapacity;
constexpr unsigned kRowsAreaSize = 1024;

static_assert(kRowCapacity * kRowSize <= kRowsAreaSize, "the rows fit their area");

bool isStoredRowCount(int count) { return count >= 1 && count <= static_cast<int>(kRowCapacity); }

unsigned rowAddress(unsigned row) { return kRowsAddress + kRowSize * row; }

// The 1024 bytes of the rows area: min(count, 72) rows from row 0, the rest erased.
void buildRowsImage(const TemperatureDriftParameters& table, std::uint8_t* image) {
  std::fill_n(image, kRowsAreaSize, kErasedByte);
  const unsigned rows = table.totLUTEntries < kRowCapacity ? table.totLUTEntries : kRowCapacity;
  krx_platform::LittleEndianWriter out(image);
  for (unsigned i = 0; i < rows; ++i) {
    out.u16(static_cast<std::uint16_t>(temperatureWord(table.lut[i][0])));
    for (unsigned k = 1; k <= 3; ++k) {
      out.i32(data_control::doubleToFixedPointValue(table.lut[i][k], kScale));
    }
  }
}

}  // namespace

void KRX520Device::writeTemperatureDriftParameters(TemperatureDriftParameters parameters) {
  requireMovablePages(*this);
  // The count goes whole, also above 72; at most 72 rows are written.
  writeEepromByte(*this, kRowCountAddress, parameters.totLUTEntries);
  writeEepromTemperature(*this, kLowestTemperatureAddress, parameters.lutBounds.minTemperature);
  writeEepromTemperature(*this, kHighestTemperatureAddress, parameters.lutBounds.maxTemperature);
  std::uint8_t image[kRowsAreaSize];
  buildRowsImage(parameters, image);
  writeEepromImage(*this, image, kRowsAreaSize, kRowsAddress);
}

TemperatureDriftParameters KRX520Device::readTemperatureDriftParameters() {
  TemperatureDriftParameters table;
  const int count = readEepromByte(*this, kRowCountAddress);
  // An erased EEPROM reads 255, and a calibration is stored without a drift table: such a
  // device answers the built-in table, so that its calibration still reads.
  if (!isStoredRowCount(count)) return table;
  table.totLUTEntries = static_cast<std::uint32_t>(count);
  table.lutBounds = readTemperatureDriftLUTBounds();
  const double scale = readScale(*this);
  std::uint8_t image[kRowsAreaSize];
  readEEPROM(image, kRowsAreaSize, static_cast<int>(kRowsAddress));
  krx_platform::LittleEndianReader in(image);
  for (unsigned i = 0; i < table.totLUTEntries; ++i) {
    table.lut[i][0] = temperatureOfWord(in.u16());
    for (unsigned k = 1; k <= 3; ++k) table.lut[i][k] = in.i32() / scale;
  }
  return table;
}

TemperatureDriftLUTBounds KRX520Device::readTemperatureDriftLUTBounds() {
  TemperatureDriftLUTBounds bounds;
  bounds.minTemperature = readEepromTemperature(*this, kLowestTemperatureAddress);
  bounds.maxTemperature = readEepromTemperature(*this, kHighestTemperatureAddress);
  return bounds;
}

ColorGeneric KRX520Device::getTemperatureDriftScalingFactor(double temperature) {
  if (std::isnan(temperature)) throw KRX520Exception(codes::NOT_A_VALID_PARAMETER);
  const int count = readEepromByte(*this, kRowCountAddress);
  const TemperatureDriftLUTBounds bounds = readTemperatureDriftLUTBounds();
  // Only rows the device holds are read: none when no table is stored, and none past the last
  // stored row, which bounds wider than the rows (one degree apart) would reach.
  if (!isStoredRowCount(count) || !(bounds.maxTemperature - bounds.minTemperature <= count - 1)) {
    throw KRX520Exception(codes::GENERAL_FAILURE);
  }
  unsigned lower = 0;
  unsigned upper = 0;
  TemperatureDriftParameters(bounds, static_cast<unsigned>(count))
      .computeTemperatureIndex(temperature, lower, upper);
  const double scale = readScale(*this);
  // Both rows are read, also when they are one and the same.
  const ColorGeneric low = readFixedPointTriple(
      Register(kEepromByteModule, rowAddress(lower) + kFactorsOffset, 0), scale);
  const ColorGeneric high = readFixedPointTriple(
      Register(kEepromByteModule, rowAddress(upper) + kFactorsOffset, 0), scale);
  if (lower == upper) return low;
  const double x0 = bounds.minTemperature + lower;
  const double x1 = bounds.minTemperature + upper;
  return ColorGeneric(TemperatureDriftParameters::interpolateValues(x0, low.component1, x1,
                                                                    high.component1, temperature),
                      TemperatureDriftParameters::interpolateValues(x0, low.component2, x1,
                                                                    high.component2, temperature),
                      TemperatureDriftParameters::interpolateValues(x0, low.component3, x1,
                                                                    high.component3, temperature));
}

ColorGeneric KRX520Device::readFixedPointTriple(Register reg, double scale) {
  const int v1 = readQuadByteValue(reg);
  reg.address += 4;
  const int v2 = readQuadByteValue(reg);
  reg.address += 4;
  const int v3 = readQuadByteValue(reg);
  return ColorGeneric(v1 / scale, v2 / scale, v3 / scale);
}

int KRX520Device::readQuadByteValue(Register reg) {
  int bytes[4];
  for (unsigned k = 0; k < 4; ++k) {
    bytes[k] = readModule(*this, reg.module, reg.address + k);
  }
  return data_control::convertQuadByteIntToInt(
      data_control::QuadBytesInt{bytes[0], bytes[1], bytes[2], bytes[3]});
}

}  // namespace KRX520DeviceMain
