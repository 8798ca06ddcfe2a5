// The calibration kept in the device. Calibration modules (one signed 32-bit register per
// address; S is the scale in module 23):
//
//   7   0-29  calibration matrix, element 3·n + r = row r, term n, × S
//   9   0-2   RGB offset × S
//   11  0-2   set 1 black counts        13  0-2  set 1 white counts
//   15  0     set 1 black temperature   17  0    set 1 white temperature (temperature words)
//   19  0-2   set 2 black counts        21  0-2  set 2 white counts
//   23  0     the scale S, written as 1,000,000
//   25  0-2   uniformity factors × S
//
// EEPROM bytes (little-endian):
//
//   152-155   enabled-target mask, bit i = target i (4048-4051 on models 0xA5 to 0xA7)
//   192-198   date slot 0: the calibration date
//   230-231   set 2 black temperature word     246-247  set 2 white temperature word
//   232-238   date slot 1: the date of set 2
//   248       number of targets                249      target set (bits 0-3), version (4-7)
//   256-511   32 target records of 8 bytes: adc1, adc2, adc3 (low 16 bits each), temperature word
//
// Set 1 is the black/white pair measured at calibration, set 2 the latest pair.

#include <algorithm>
#include <cstdint>
#include <optional>

#include "KRX520DeviceStorage.h"

namespace KRX520DeviceMain {

using huemetry::CalibrationData;
using huemetry::CalibrationParameters;
using huemetry::CalibrationTargetIndex;
using huemetry::ColorADC;
using huemetry::DateTime;
using huemetry::TargetMeasures;
using krx520_device_library::EEPROMBlock;
using namespace storage;

namespace {

constexpr unsigned kMatrixModule = 7;
constexpr unsigned kMatrixElements = 30;
constexpr unsigned kRgbOffsetModule = 9;
constexpr unsigned kSet1BlackCountsModule = 11;
constexpr unsigned kSet1WhiteCountsModule = 13;
constexpr unsigned kSet1BlackTemperatureModule = 15;
constexpr unsigned kSet1WhiteTemperatureModule = 17;
constexpr unsigned kSet2BlackCountsModule = 19;
constexpr unsigned kSet2WhiteCountsModule = 21;
constexpr unsigned kUniformityModule = 25;
// The matrix reads carry the value 1 where every other read carries 0.
constexpr std::uint32_t kMatrixReadValue = 1;

constexpr unsigned kMaskAddress = 152;
constexpr unsigned kModelMaskAddress = 4048;
constexpr unsigned kDateSlot0Address = 192;
constexpr unsigned kDateSlot1Address = 232;
constexpr unsigned kDateBytes = 7;
constexpr unsigned kSet2BlackTemperatureAddress = 230;
constexpr unsigned kSet2WhiteTemperatureAddress = 246;
constexpr unsigned kTargetCountAddress = 248;
constexpr unsigned kTargetSetAddress = 249;
constexpr unsigned kTargetImageAddress = 256;
constexpr unsigned kTargetRecordSize = 8;
constexpr unsigned kTargetCapacity = CalibrationData::kTargetCapacity;
constexpr unsigned kTargetImageSize = kTargetCapacity * kTargetRecordSize;

// A signed count or scaled value as the 32 bits a register carries.
std::uint32_t registerBits(std::int32_t value) { return static_cast<std::uint32_t>(value); }

void writeCounts(KRX520Device& device, unsigned module, const ColorADC& measure) {
  writeModule(device, module, 0, registerBits(measure.adc1));
  writeModule(device, module, 1, registerBits(measure.adc2));
  writeModule(device, module, 2, registerBits(measure.adc3));
}

void readCounts(KRX520Device& device, unsigned module, ColorADC& measure) {
  measure.adc1 = readModule(device, module, 0);
  measure.adc2 = readModule(device, module, 1);
  measure.adc3 = readModule(device, module, 2);
}

// round-half-up(S × component) for the three components, S = 1,000,000.
void writeScaledTriple(KRX520Device& device, unsigned module, const ColorGeneric& value) {
  const double components[3] = {value.component1, value.component2, value.component3};
  for (unsigned k = 0; k < 3; ++k) {
    writeModule(device, module, k,
                registerBits(data_control::doubleToFixedPointValue(components[k], kScale)));
  }
}

// The three values, then the scale read anew, each value ÷ the scale.
ColorGeneric readScaledTriple(KRX520Device& device, unsigned module) {
  const int v1 = readModule(device, module, 0);
  const int v2 = readModule(device, module, 1);
  const int v3 = readModule(device, module, 2);
  const double scale = readScale(device);
  return ColorGeneric(v1 / scale, v2 / scale, v3 / scale);
}

// Bits 0 to 3: the target set (TARGETS_NONE, -1, becomes 15); bits 4 to 7: its version.
std::uint32_t targetSetByte(const CalibrationData& data) {
  const std::uint32_t index = static_cast<std::uint32_t>(data.getTargetIndex()) & 0xFu;
  const std::uint32_t version = data.getTargetVersion() & 0xFu;
  return (version << 4) | index;
}

// The target set a stored set byte names. A set the targets can't be built for (a version of
// the versioned set other than 0 and 1, an unreadable target file) is a general failure of the
// stored targets, as a count that disagrees with the set is.
CalibrationData targetSetOfByte(std::uint32_t setByte) {
  try {
    return CalibrationData(static_cast<CalibrationTargetIndex>(setByte & 0xFu), setByte >> 4);
  } catch (const char*) {
    throw KRX520Exception(codes::GENERAL_FAILURE);
  }
}

// The 8-byte records of the first min(count, 32) targets; the rest stays erased.
void buildTargetImage(const CalibrationData& data, std::uint8_t* image) {
  // Records past the stored target count are never read; they are left erased.
  std::fill_n(image, kTargetImageSize, kErasedByte);
  const unsigned count =
      data.getTotTargets() < kTargetCapacity ? data.getTotTargets() : kTargetCapacity;
  krx_platform::LittleEndianWriter out(image);
  for (unsigned i = 0; i < count; ++i) {
    const ColorADC& measure = data.deviceMeasures[i];
    // Counts keep their low 16 bits: 70000 is stored as 4464 and -1 as 65535.
    out.u16(static_cast<std::uint16_t>(registerBits(measure.adc1)));
    out.u16(static_cast<std::uint16_t>(registerBits(measure.adc2)));
    out.u16(static_cast<std::uint16_t>(registerBits(measure.adc3)));
    out.u16(static_cast<std::uint16_t>(temperatureWord(measure.temperature)));
  }
}

ColorADC targetRecordAt(const std::uint8_t* record) {
  krx_platform::LittleEndianReader in(record);
  ColorADC measure;
  measure.adc1 = in.u16();
  measure.adc2 = in.u16();
  measure.adc3 = in.u16();
  measure.temperature = temperatureOfWord(in.u16());
  return measure;
}

// Control register 31 holds the model code (-1 when the device refuses it); models 0xA5 to 0xA7
// keep the mask elsewhere.
unsigned maskAddressOf(int model) {
  return model == 0xA5 || model == 0xA6 || model == 0xA7 ? kModelMaskAddress : kMaskAddress;
}

// The stored target set, checked against the stored target count: KRX520Exception 0 when they
// disagree.
CalibrationData storedTargetSet(KRX520Device& device) {
  const std::uint32_t setByte =
      static_cast<std::uint32_t>(readEepromByte(device, kTargetSetAddress)) & 0xFFu;
  const int count = readEepromByte(device, kTargetCountAddress);
  CalibrationData targets = targetSetOfByte(setByte);
  // Every target set holds at most 32 targets, so a larger count never matches.
  if (count < 0 || static_cast<unsigned>(count) != targets.getTotTargets()) {
    throw KRX520Exception(codes::GENERAL_FAILURE);
  }
  return targets;
}

// Each target's measure from the target image and its enabled flag from the device's mask, by
// page reads.
void readTargetRecords(KRX520Device& device, CalibrationData& targets) {
  std::uint8_t image[kTargetImageSize];
  device.readEEPROM(image, kTargetImageSize, static_cast<int>(kTargetImageAddress));
  const unsigned maskAddress = maskAddressOf(device.getControlRegister31());
  const EEPROMBlock maskPage =
      device.readEEPROMBlock(static_cast<int>(maskAddress & ~0xFu), kTimeoutMs);
  krx_platform::LittleEndianReader maskBytes(maskPage.data + (maskAddress & 0xFu));
  const std::uint32_t mask = maskBytes.u32();

  ColorADC measures[kTargetCapacity];
  bool enabled[kTargetCapacity];
  for (unsigned i = 0; i < targets.getTotTargets(); ++i) {
    measures[i] = targetRecordAt(image + i * kTargetRecordSize);
    enabled[i] = CalibrationData::checkTargetEnabledFromEEPROMData(mask, i);
  }
  targets.setDeviceMeasures(measures, enabled, targets.getTotTargets());
}

// A failure of the line, as against an answer of the device: a reply that never came or came
// from another module, a request not sent whole, a port that is not open. Only these pass out of
// the target reading: a calibration read without its targets after a lost reply would be
// written back without them.
bool isLineFault(const KRX520Exception& e) {
  return e.code == codes::REQUEST_TIMEOUT || e.code == codes::UNATTENDED_MODULE_RESPONSE ||
         e.code == codes::DATA_NOT_SENT || e.code == codes::DEVICE_NOT_CONNECTED;
}

CalibrationData noTargets() { return CalibrationData(huemetry::TARGETS_NONE, 0); }

// Inside a handler of `e` met while reading the targets: no targets for an answer of the
// device, `e` again for a fault of the line.
CalibrationData noTargetsUnlessLineFault(const KRX520Exception& e) {
  if (isLineFault(e)) throw;
  return noTargets();
}

// The stored targets, or no targets when the device doesn't give them (a firmware error,
// firmware before 1.2, a count or set that doesn't hold together). The firmware decides first:
// before 1.2 no target record is reached, whatever block size the device reported. On later
// firmware a block size that no page moves is this connection's fault, not the stored targets':
// it passes on as the page transfers' refusal (code 0), like a fault of the line, so that the
// calibration is not read, and written back, without targets.
CalibrationData storedTargetsOrNone(KRX520Device& device) {
  std::optional<CalibrationData> targets;
  try {
    targets.emplace(storedTargetSet(device));
    if (!device.isExtendedEEPROMAccessSupported()) return noTargets();
  } catch (const KRX520Exception& e) {
    return noTargetsUnlessLineFault(e);
  }
  device.checkedEEPROMBlockSize();
  try {
    readTargetRecords(device, *targets);
  } catch (const KRX520Exception& e) {
    return noTargetsUnlessLineFault(e);
  }
  return *targets;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The whole calibration

void KRX520Device::writeCalibrationParameters(CalibrationParameters parameters) {
  requireMovablePages(*this);
  writeModule(*this, kScaleModule, 0, static_cast<std::uint32_t>(kScale));
  const data_control::CalibrationMatrixFixedPoint matrix =
      data_control::convertCalibrationMatrixToCalibrationMatrixFixedPoint(
          parameters.calibrationMatrix, kScale);
  for (unsigned i = 0; i < kMatrixElements; ++i) {
    writeModule(*this, kMatrixModule, i, registerBits(matrix.coefficients[i]));
  }
  writeScaledTriple(*this, kRgbOffsetModule, parameters.rgbOffset);
  writeScaledTriple(*this, kUniformityModule, parameters.uniformityFactor);
  writeCalibrationData(parameters.calibrationData);
  writeDateTime(0, parameters.calibrationDateTime);
}

CalibrationParameters KRX520Device::readCalibrationParameters() {
  CalibrationParameters parameters;
  data_control::CalibrationMatrixFixedPoint matrix;
  for (unsigned i = 0; i < kMatrixElements; ++i) {
    matrix.coefficients[i] = readModule(*this, kMatrixModule, i, kMatrixReadValue);
  }
  parameters.calibrationMatrix =
      data_control::convertCalibrationMatrixFixedPointToCalibrationMatrix(matrix, readScale(*this));
  parameters.rgbOffset = readScaledTriple(*this, kRgbOffsetModule);
  parameters.uniformityFactor = readScaledTriple(*this, kUniformityModule);
  const CalibrationData data = readCalibrationData();
  try {
    // The assignment selects the target set anew; only a target file changed since it was read
    // can make it throw.
    parameters.calibrationData = data;
  } catch (const char*) {
    throw KRX520Exception(codes::GENERAL_FAILURE);
  }
  parameters.calibrationDateTime = readDateTime(0);
  parameters.targetMeasuresDateTime = readDateTime(1);
  parameters.temperatureDriftParameters = readTemperatureDriftParameters();
  return parameters;
}

// ---------------------------------------------------------------------------------------------
// Targets

void KRX520Device::writeCalibrationData(const CalibrationData& data) {
  requireMovablePages(*this);
  const TargetMeasures& set1 = data.calibrationTargetMeasures;
  writeCounts(*this, kSet1BlackCountsModule, set1.black);
  writeCounts(*this, kSet1WhiteCountsModule, set1.white);
  writeModule(*this, kSet1BlackTemperatureModule, 0, temperatureWord(set1.black.temperature));
  writeModule(*this, kSet1WhiteTemperatureModule, 0, temperatureWord(set1.white.temperature));
  writeEepromByte(*this, kTargetCountAddress, data.getTotTargets());
  writeEepromByte(*this, kTargetSetAddress, targetSetByte(data));
  std::uint8_t image[kTargetImageSize];
  buildTargetImage(data, image);
  writeEepromImage(*this, image, kTargetImageSize, kTargetImageAddress);
}

CalibrationData KRX520Device::readCalibrationData() {
  bool setReadable = true;
  try {
    readEepromByte(*this, kTargetSetAddress);
  } catch (const KRX520Exception& e) {
    if (isLineFault(e)) throw;
    setReadable = false;
  }
  CalibrationData data = setReadable ? storedTargetsOrNone(*this) : CalibrationData();
  data.calibrationTargetMeasures = readCalibrationTargetMeasures();
  data.currentTargetMeasures = readTargetMeasures();
  return data;
}

CalibrationData KRX520Device::readCalibrationTargets() {
  CalibrationData targets = storedTargetSet(*this);
  readTargetRecords(*this, targets);
  return targets;
}

// ---------------------------------------------------------------------------------------------
// Black/white sets

TargetMeasures KRX520Device::readCalibrationTargetMeasures() {
  TargetMeasures set1;
  readCounts(*this, kSet1BlackCountsModule, set1.black);
  readCounts(*this, kSet1WhiteCountsModule, set1.white);
  set1.black.temperature = temperatureOfWord(
      static_cast<std::uint32_t>(readModule(*this, kSet1BlackTemperatureModule, 0)));
  set1.white.temperature = temperatureOfWord(
      static_cast<std::uint32_t>(readModule(*this, kSet1WhiteTemperatureModule, 0)));
  return set1;
}

void KRX520Device::writeTargetMeasures(TargetMeasures measures) {
  writeCounts(*this, kSet2BlackCountsModule, measures.black);
  writeCounts(*this, kSet2WhiteCountsModule, measures.white);
  writeEepromTemperature(*this, kSet2BlackTemperatureAddress, measures.black.temperature);
  writeEepromTemperature(*this, kSet2WhiteTemperatureAddress, measures.white.temperature);
  writeDateTime(1, measures.dateTime);
}

TargetMeasures KRX520Device::readTargetMeasures() {
  TargetMeasures set2;
  readCounts(*this, kSet2BlackCountsModule, set2.black);
  readCounts(*this, kSet2WhiteCountsModule, set2.white);
  set2.black.temperature = readEepromTemperature(*this, kSet2BlackTemperatureAddress);
  set2.white.temperature = readEepromTemperature(*this, kSet2WhiteTemperatureAddress);
  set2.dateTime = readDateTime(1);
  return set2;
}

// ---------------------------------------------------------------------------------------------
// Dates

Register KRX520Device::dateTimeRegister(int slot) {
  switch (slot) {
    case 0:
      return Register(kEepromByteModule, kDateSlot0Address, 0);
    case 1:
      return Register(kEepromByteModule, kDateSlot1Address, 0);
    default:
      throw KRX520Exception(codes::NOT_A_VALID_PARAMETER);
  }
}

void KRX520Device::writeDateTime(int slot, DateTime dateTime) {
  const unsigned first = dateTimeRegister(slot).address;
  char bytes[kDateBytes];
  data_control::convertDateTimeToEEPROMData(dateTime, bytes);
  for (unsigned k = 0; k < kDateBytes; ++k) {
    // Each byte travels sign-extended from 8 bits, the byte 0xE8 as -24; the device keeps the
    // low 8 bits.
    const std::int8_t byte = static_cast<std::int8_t>(static_cast<std::uint8_t>(bytes[k]));
    writeEepromByte(*this, first + k, registerBits(byte));
  }
}

DateTime KRX520Device::readDateTime(int slot) {
  const unsigned first = dateTimeRegister(slot).address;
  char bytes[kDateBytes];
  for (unsigned k = 0; k < kDateBytes; ++k) {
    bytes[k] = static_cast<char>(static_cast<std::uint8_t>(readEepromByte(*this, first + k)));
  }
  return data_control::convertEEPROMDataToDateTime(bytes);
}

}  // namespace KRX520DeviceMain
