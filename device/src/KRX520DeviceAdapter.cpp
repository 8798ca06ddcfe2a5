/*
 * Implements every operation of the device interface on the adapter. Each method opens a
 * CallInFlight guard, then either forwards to the KRX520Device base or runs one or more transact
 * calls, mostly on the control module through readControlRegister and writeControl. A few methods
 * convert what they move: temperature counts become degrees, module 193 carries colors in
 * hundredths, module 195 a value in thousandths, and colors are returned tagged with illuminant
 * D65 and the 2° observer. destroy() is the one way the object ends, and nothing may use the
 * object after it returns.
 */
#include "KRX520DeviceAdapter.h"

#include <cstdint>

#include "KRX520DeviceModules.h"
#include "KRX520ErrorCodes.h"
#include "krx520_device_library/KRX520DeviceDataControl.h"
#include "krx520_device_library/KRX520Exception.h"

namespace krx520_device_library {

using KRX520DeviceMain::kControlModule;
using KRX520DeviceMain::KRX520Device;
using KRX520Exceptions::KRX520Exception;

namespace {

// Addresses of registers in the control module, used by the helpers readControlRegister and
// writeControl.
constexpr unsigned kTimeValueRegister = 2;
constexpr unsigned kFlag4Register = 4;
constexpr unsigned kRegister6 = 6;
constexpr unsigned kRegister12 = 12;
constexpr unsigned kSerialNumberRegister = 13;
constexpr unsigned kRegister20 = 20;
constexpr unsigned kTemperatureCountRegister = 21;
constexpr unsigned kFlag22Register = 22;
// Modules addressed directly with transact rather than through the control module.
constexpr unsigned kColorModule = 193;
constexpr unsigned kValueModule = 195;
constexpr unsigned kSampleModule3 = 3;
constexpr unsigned kSampleModule5 = 5;

// Every operation of this file waits 1000 ms for its reply, but the flag of register 22 (5000 ms)
// and register 6 (the caller's).
constexpr int kTimeoutMs = 1000;
constexpr int kFlag22TimeoutMs = 5000;

// setTimeValue refuses larger values with an exception instead of sending them, so 255 is written
// and 256 throws.
constexpr unsigned kMaxTimeValue = 255;
// setControlRegister6 clamps instead of refusing, so 300 is written as 256 and 256 itself passes
// unchanged.
constexpr unsigned kMaxRegister6 = 256;
// One count of register 21 is a sixteenth of a degree, so 400 reads as 25.0 and -32 as -2.0.
constexpr double kSixteenthOfADegree = 0.0625;

// A value as the 32 bits a register carries.
std::uint32_t registerBits(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// Builds an XYZ color from three numbers as given, tagged D65 and 2°. readModule67Color passes its
// L, a and b here unchanged as X, Y and Z.
huemetry::ColorXYZ underD65TwoDegree(double x, double y, double z) {
  return huemetry::ColorXYZ(
      x, y, z,
      huemetry::ColorIlluminantObserver(huemetry::ILLUMINANT_D65, huemetry::OBSERVER_2_DEG));
}

}  // namespace

KRX520DeviceInterface::KRX520DeviceInterface() = default;
KRX520DeviceInterface::KRX520DeviceInterface(const KRX520DeviceInterface&) = default;
KRX520DeviceInterface& KRX520DeviceInterface::operator=(const KRX520DeviceInterface&) = default;

// The device object's own destructor stops the polling thread and closes the port.
KRX520DeviceAdapter::~KRX520DeviceAdapter() = default;

// Every other operation counts itself in and out as a call in flight; destroy() ends those that
// other threads have inside the object and frees it once none is left.
void KRX520DeviceAdapter::destroy() {
  // The calls must be ended before the delete: freeing first would leave other threads' calls
  // running on freed memory. After the delete, no member of this object may be touched.
  endCalls();
  delete this;
}

int KRX520DeviceAdapter::readControlRegister(unsigned address, int timeoutMs) {
  // A read sends the value 0, and the int that transact returns is the register's contents.
  return KRX520Device::transact(DIRECTION_READ, Register(kControlModule, address, 0), timeoutMs);
}

void KRX520DeviceAdapter::writeControl(unsigned address, std::uint32_t value, int timeoutMs) {
  // The int that transact returns is dropped for writes, so only a thrown exception reports
  // failure.
  KRX520Device::transact(DIRECTION_WRITE, Register(kControlModule, address, value), timeoutMs);
}

// ---------------------------------------------------------------------------------------------
// Connection

void KRX520DeviceAdapter::connectToPort(std::string port) {
  // The guard lives until the method returns or throws, so the whole forwarded call, including the
  // base call's own transactions, counts as in flight.
  const CallInFlight call(*this);
  KRX520Device::connectToPort(port);
}

void KRX520DeviceAdapter::connectBySerialNumber(int serialNumber) {
  const CallInFlight call(*this);
  KRX520Device::connectBySerialNumber(serialNumber);
}

void KRX520DeviceAdapter::disconnect() {
  const CallInFlight call(*this);
  KRX520Device::disconnect();
}

bool KRX520DeviceAdapter::isConnected() {
  const CallInFlight call(*this);
  return KRX520Device::isConnected();
}

std::string KRX520DeviceAdapter::getPortName() {
  const CallInFlight call(*this);
  return KRX520Device::getPortName();
}

// ---------------------------------------------------------------------------------------------
// Identity and control registers

void KRX520DeviceAdapter::initializeDevice(DeviceInitializationBlock settings) {
  const CallInFlight call(*this);
  // Only the parameters member of the settings block reaches the device object.
  KRX520Device::initializeDevice(settings.parameters);
}

int KRX520DeviceAdapter::getSerialNumber() {
  const CallInFlight call(*this);
  // The serial number is the raw content of control register 13, read with the fixed 1000 ms
  // timeout.
  return readControlRegister(kSerialNumberRegister, kTimeoutMs);
}

huemetry::Version KRX520DeviceAdapter::getFirmwareVersion() {
  const CallInFlight call(*this);
  return KRX520Device::getFirmwareVersion();
}

bool KRX520DeviceAdapter::isExtendedEEPROMAccessSupported() {
  const CallInFlight call(*this);
  return KRX520Device::isExtendedEEPROMAccessSupported();
}

bool KRX520DeviceAdapter::getControlFlag29() {
  const CallInFlight call(*this);
  return KRX520Device::getControlFlag29();
}

int KRX520DeviceAdapter::getControlRegister30() {
  const CallInFlight call(*this);
  return KRX520Device::getControlRegister30();
}

int KRX520DeviceAdapter::getControlRegister31() {
  const CallInFlight call(*this);
  return KRX520Device::getControlRegister31();
}

int KRX520DeviceAdapter::getControlRegister35() {
  const CallInFlight call(*this);
  return KRX520Device::getControlRegister35();
}

void KRX520DeviceAdapter::writeControlRegister(unsigned address, unsigned value) {
  const CallInFlight call(*this);
  // Any address and any value go out unchecked. The value is passed on as its unsigned 32 bits.
  writeControl(address, value, kTimeoutMs);
}

// Sixteenths of a degree as a signed 32-bit count, without the 16-bit sign of a temperature word.
double KRX520DeviceAdapter::getControlRegister21Temperature() {
  const CallInFlight call(*this);
  // The int is multiplied as a signed count, so a register holding 0xFFFFFFF0 reads as -16 counts,
  // which is -1.0 degree.
  return readControlRegister(kTemperatureCountRegister, kTimeoutMs) * kSixteenthOfADegree;
}

double KRX520DeviceAdapter::getTemperature() {
  const CallInFlight call(*this);
  return KRX520Device::getTemperature();
}

void KRX520DeviceAdapter::setControlFlag22(bool value) {
  const CallInFlight call(*this);
  writeControl(kFlag22Register, value ? 1 : 0, kFlag22TimeoutMs);
}

bool KRX520DeviceAdapter::getControlFlag22() {
  const CallInFlight call(*this);
  return KRX520Device::getControlFlag22();
}

int KRX520DeviceAdapter::getControlRegister12() {
  const CallInFlight call(*this);
  return readControlRegister(kRegister12, kTimeoutMs);
}

void KRX520DeviceAdapter::clearControlRegister12() {
  const CallInFlight call(*this);
  // Clearing is a plain write of 0 to register 12, with no read before or after.
  writeControl(kRegister12, 0, kTimeoutMs);
}

void KRX520DeviceAdapter::setControlFlag4(int value) {
  const CallInFlight call(*this);
  // The flag is written inverted: a value of 0 writes 1, and any other value, such as 5 or -1,
  // writes 0.
  writeControl(kFlag4Register, value == 0 ? 1 : 0, kTimeoutMs);
}

void KRX520DeviceAdapter::setTimeValue(unsigned value) {
  const CallInFlight call(*this);
  // The check runs before any transaction, so a refused value sends nothing to the device.
  if (value > kMaxTimeValue) throw KRX520Exception(KRX520Exceptions::MAX_TIME_IS_255);
  writeControl(kTimeValueRegister, value, kTimeoutMs);
}

int KRX520DeviceAdapter::getTimeValue() {
  const CallInFlight call(*this);
  return readControlRegister(kTimeValueRegister, kTimeoutMs);
}

void KRX520DeviceAdapter::setControlRegister20(int value) {
  const CallInFlight call(*this);
  // A negative value travels as its two's-complement bits: -1 is sent as 0xFFFFFFFF, and
  // getControlRegister20 returns it as an int again.
  writeControl(kRegister20, registerBits(value), kTimeoutMs);
}

int KRX520DeviceAdapter::getControlRegister20() {
  const CallInFlight call(*this);
  return readControlRegister(kRegister20, kTimeoutMs);
}

void KRX520DeviceAdapter::setControlRegister6(unsigned value, int timeoutMs) {
  const CallInFlight call(*this);
  // The caller's timeout is used here instead of the fixed one.
  writeControl(kRegister6, value > kMaxRegister6 ? kMaxRegister6 : value, timeoutMs);
}

// ---------------------------------------------------------------------------------------------
// Calibration kept in the device

huemetry::CalibrationParameters KRX520DeviceAdapter::readCalibrationParameters() {
  const CallInFlight call(*this);
  return KRX520Device::readCalibrationParameters();
}

void KRX520DeviceAdapter::writeCalibrationParameters(huemetry::CalibrationParameters parameters) {
  const CallInFlight call(*this);
  KRX520Device::writeCalibrationParameters(parameters);
}

huemetry::TemperatureDriftParameters KRX520DeviceAdapter::readTemperatureDriftParameters() {
  const CallInFlight call(*this);
  return KRX520Device::readTemperatureDriftParameters();
}

void KRX520DeviceAdapter::writeTemperatureDriftParameters(
    huemetry::TemperatureDriftParameters parameters) {
  const CallInFlight call(*this);
  KRX520Device::writeTemperatureDriftParameters(parameters);
}

huemetry::ColorGeneric KRX520DeviceAdapter::getTemperatureDriftScalingFactor(double temperature) {
  const CallInFlight call(*this);
  return KRX520Device::getTemperatureDriftScalingFactor(temperature);
}

void KRX520DeviceAdapter::writeTargetMeasures(huemetry::TargetMeasures measures) {
  const CallInFlight call(*this);
  KRX520Device::writeTargetMeasures(measures);
}

huemetry::TargetMeasures KRX520DeviceAdapter::readTargetMeasures() {
  const CallInFlight call(*this);
  return KRX520Device::readTargetMeasures();
}

// ---------------------------------------------------------------------------------------------
// Modules 193 and 195

// Each coordinate in hundredths, rounded half up: 0.125 is 13 and -0.125 is -12.
void KRX520DeviceAdapter::writeModule193Color(huemetry::ColorXYZ color) {
  const CallInFlight call(*this);
  // X, Y and Z go to addresses 0, 1 and 2 of module 193, one write each. If a later write throws,
  // the earlier coordinates have already been sent.
  const double coordinates[3] = {color.X, color.Y, color.Z};
  for (unsigned i = 0; i < 3; ++i) {
    const std::int32_t hundredths =
        KRX520DeviceDataControl::doubleToFixedPointValue(coordinates[i], 100.0);
    KRX520Device::transact(DIRECTION_WRITE, Register(kColorModule, i, registerBits(hundredths)),
                           kTimeoutMs);
  }
}

// The division is made in single precision: 12345 reads as 123.44999694824219.
huemetry::ColorXYZ KRX520DeviceAdapter::readModule193Color() {
  const CallInFlight call(*this);
  double coordinates[3];
  // The three reads use addresses 0 to 2 in the same order as the writes, so X, Y and Z round-trip
  // to within a hundredth.
  for (unsigned i = 0; i < 3; ++i) {
    const int hundredths =
        KRX520Device::transact(DIRECTION_READ, Register(kColorModule, i, 0), kTimeoutMs);
    // Counts above 2^24 also lose precision in the float conversion: 16777217 becomes 16777216
    // before the division.
    coordinates[i] = static_cast<float>(hundredths) / 100.0f;
  }
  return underD65TwoDegree(coordinates[0], coordinates[1], coordinates[2]);
}

float KRX520DeviceAdapter::readModule195Value() {
  const CallInFlight call(*this);
  const int thousandths =
      KRX520Device::transact(DIRECTION_READ, Register(kValueModule, 0, 0), kTimeoutMs);
  // The device value is read in thousandths, so 1500 gives 1.5. The division is done in single
  // precision, like module 193.
  return static_cast<float>(thousandths) / 1000.0f;
}

// ---------------------------------------------------------------------------------------------
// Buttons and measures

int KRX520DeviceAdapter::waitButtonEvent(int button, unsigned timeoutMs) {
  const CallInFlight call(*this);
  return KRX520Device::waitButtonEvent(button, timeoutMs);
}

SampleBuffer KRX520DeviceAdapter::readModule3Samples(int timeoutMs) {
  const CallInFlight call(*this);
  // Modules 3 and 5 share one buffer reader and differ only in the module number passed to it.
  // Both use the caller's timeout.
  return KRX520Device::readSampleBuffer(kSampleModule3, timeoutMs);
}

SampleBuffer KRX520DeviceAdapter::readModule5Samples(int timeoutMs) {
  const CallInFlight call(*this);
  return KRX520Device::readSampleBuffer(kSampleModule5, timeoutMs);
}

huemetry::ColorADC KRX520DeviceAdapter::readModule35Sample(int timeoutMs) {
  const CallInFlight call(*this);
  return KRX520Device::readModule35Sample(timeoutMs);
}

huemetry::ColorADC KRX520DeviceAdapter::readModule51Sample(int timeoutMs) {
  const CallInFlight call(*this);
  return KRX520Device::readModule51Sample(timeoutMs);
}

huemetry::ColorXYZ KRX520DeviceAdapter::readModule67Color(int timeoutMs) {
  const CallInFlight call(*this);
  const auto color = KRX520Device::readModule67Color(timeoutMs);
  // No color conversion is made: the Lab-named fields are only relabelled as XYZ under D65 and 2°.
  return underD65TwoDegree(color.L, color.a, color.b);
}

// ---------------------------------------------------------------------------------------------
// Raw access

void KRX520DeviceAdapter::writeRegister(Register reg, int timeoutMs) {
  const CallInFlight call(*this);
  // Raw writes go straight through transact, while raw reads go through the base's readRegister.
  KRX520Device::transact(DIRECTION_WRITE, reg, timeoutMs);
}

int KRX520DeviceAdapter::readRegister(Register reg, int timeoutMs) {
  const CallInFlight call(*this);
  return KRX520Device::readRegister(reg, timeoutMs);
}

bool KRX520DeviceAdapter::writeEEPROMBlock(const EEPROMBlock* block, int timeoutMs) {
  const CallInFlight call(*this);
  return KRX520Device::writeEEPROMBlock(block, timeoutMs);
}

EEPROMBlock KRX520DeviceAdapter::readEEPROMBlock(int address, int timeoutMs) {
  const CallInFlight call(*this);
  return KRX520Device::readEEPROMBlock(address, timeoutMs);
}

bool KRX520DeviceAdapter::writeEEPROM(const std::uint8_t* data, unsigned size, int address) {
  const CallInFlight call(*this);
  return KRX520Device::writeEEPROM(data, size, address);
}

void KRX520DeviceAdapter::readEEPROM(void* buffer, unsigned size, int address) {
  const CallInFlight call(*this);
  KRX520Device::readEEPROM(buffer, size, address);
}

int KRX520DeviceAdapter::getEEPROMBlockSize() {
  const CallInFlight call(*this);
  return KRX520Device::getEEPROMBlockSize();
}

int KRX520DeviceAdapter::getLastStatus() {
  const CallInFlight call(*this);
  return KRX520Device::getLastStatus();
}

}  // namespace krx520_device_library
