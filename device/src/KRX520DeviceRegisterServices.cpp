// The device's services over its control registers and sample modules: the sensor
// temperature, the sample buffers, control register queries with default answers, and the
// sensor set-up.

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>

#include "KRX520Device.h"
#include "KRX520DeviceModules.h"
#include "KRX520ErrorCodes.h"
#include "krx520_device_library/KRX520DeviceDataControl.h"
#include "krx520_device_library/KRX520Exception.h"

namespace KRX520DeviceMain {

using krx520_device_library::DeviceInitializationParameters;
using krx520_device_library::Register;
using krx520_device_library::SampleBuffer;
using KRX520Exceptions::KRX520Exception;
namespace codes = KRX520Exceptions;

namespace {

constexpr unsigned kTemperatureWordRegister = 5;  // firmware before 2
constexpr unsigned kTemperatureModule = 83;       // firmware 2 and later
constexpr int kQueryTimeoutMs = 1000;
constexpr int kSetUpTimeoutMs = 5000;
constexpr unsigned kSampleCountRegister = 10;
// Temperatures travel in sixteenths of a degree.
constexpr double kDegreesPerCount = 0.0625;
// Colors travel in hundredths.
constexpr double kColorScale = 100.0;

constexpr unsigned kConfigurationRegister = 1;
constexpr unsigned kSetting4Register = 14;
constexpr unsigned kExtendedSetUpProbeRegister = 30;
// Registers 24 to 28 are set up only on a device whose control register 30 reads this.
constexpr int kExtendedSetUp = 1;

// How a module keeps its samples: the address of channel 1, 2 and 3 of sample i, and the
// order they are read in.
enum class Layout {
  // Channel 1 of every sample, then channel 3, then channel 2; read 1, 3, 2.
  ChannelMajor,
  // The three channels of each sample side by side; read 1, 2, 3.
  Interleaved,
};

// What a count above the buffer's capacity does.
enum class Overflow {
  Refuse,        // the buffer would lose samples without telling
  ReadCapacity,  // only sample 0 is wanted
};

// One sign-extended setting as its register value.
std::uint32_t registerValueOf(std::int8_t setting) {
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(setting));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Temperature

double KRX520Device::getTemperature() {
  if (getFirmwareVersion().major > 1) {
    // A plain signed count of sixteenths.
    return readRegister(Register(kTemperatureModule, 0, 0), kQueryTimeoutMs) * kDegreesPerCount;
  }
  const int word =
      readRegister(Register(kControlModule, kTemperatureWordRegister, 0), kQueryTimeoutMs);
  return KRX520DeviceDataControl::convertDataToTemperature(word);
}

// ---------------------------------------------------------------------------------------------
// Sample buffers

namespace {

SampleBuffer readSamples(KRX520Device& device, int module, int timeoutMs, Layout layout,
                         Overflow overflow) {
  constexpr int kCapacity = static_cast<int>(SampleBuffer::kSampleCapacity);
  SampleBuffer buffer;
  buffer.count = device.readRegister(Register(kControlModule, kSampleCountRegister, 0), timeoutMs);
  if (buffer.count > kCapacity && overflow == Overflow::Refuse) {
    throw KRX520Exception(codes::MESSAGE_FORMAT_ERROR);
  }
  double temperature = 0.0;
  try {
    temperature = device.getTemperature();
  } catch (const KRX520Exception&) {
    // The samples are worth having without it.
  }

  const auto moduleNumber = static_cast<unsigned>(module);
  const auto read = [&](unsigned address) {
    return device.readRegister(Register(moduleNumber, address, 0), timeoutMs);
  };
  const int samples = std::min(buffer.count, kCapacity);
  for (int i = 0; i < samples; ++i) {
    const auto index = static_cast<unsigned>(i);
    huemetry::ColorADC& sample = buffer.samples[i];
    if (layout == Layout::ChannelMajor) {
      sample.adc1 = read(index);
      sample.adc3 = read(SampleBuffer::kSampleCapacity + index);
      sample.adc2 = read(2 * SampleBuffer::kSampleCapacity + index);
    } else {
      sample.adc1 = read(3 * index);
      sample.adc2 = read(3 * index + 1);
      sample.adc3 = read(3 * index + 2);
    }
    sample.temperature = temperature;
  }
  return buffer;
}

// Sample 0 of an interleaved module, without the temperature.
huemetry::ColorADC firstSampleOf(KRX520Device& device, int module, int timeoutMs) {
  const SampleBuffer buffer =
      readSamples(device, module, timeoutMs, Layout::Interleaved, Overflow::ReadCapacity);
  const huemetry::ColorADC& first = buffer.samples[0];
  return huemetry::ColorADC(first.adc1, first.adc2, first.adc3, 0.0);
}

}  // namespace

SampleBuffer KRX520Device::readSampleBuffer(int module, int timeoutMs) {
  return readSamples(*this, module, timeoutMs, Layout::ChannelMajor, Overflow::Refuse);
}

SampleBuffer KRX520Device::readSampleTriples(int module, int timeoutMs) {
  return readSamples(*this, module, timeoutMs, Layout::Interleaved, Overflow::Refuse);
}

huemetry::ColorADC KRX520Device::readModule35Sample(int timeoutMs) {
  return firstSampleOf(*this, 35, timeoutMs);
}

huemetry::ColorADC KRX520Device::readModule51Sample(int timeoutMs) {
  return firstSampleOf(*this, 51, timeoutMs);
}

huemetry::ColorLab KRX520Device::readModule67Color(int timeoutMs) {
  const huemetry::ColorADC first = firstSampleOf(*this, 67, timeoutMs);
  return huemetry::ColorLab(
      first.adc1 / kColorScale, first.adc2 / kColorScale, first.adc3 / kColorScale,
      huemetry::ColorIlluminantObserver(huemetry::ILLUMINANT_D65, huemetry::OBSERVER_2_DEG));
}

// ---------------------------------------------------------------------------------------------
// Control register queries

namespace {

// Control register `address`; a firmware error answers `onFirmwareError`.
int queryOr(KRX520Device& device, unsigned address, int onFirmwareError) {
  try {
    return device.readRegister(Register(kControlModule, address, 0), kQueryTimeoutMs);
  } catch (const KRX520Exception& e) {
    if (e.code == codes::FIRMWARE_ERROR) return onFirmwareError;
    throw;
  }
}

}  // namespace

bool KRX520Device::getControlFlag29() {
  // The default answer is the flag raised.
  constexpr int kRaised = 1;
  return queryOr(*this, 29, kRaised) != 0;
}

int KRX520Device::getControlRegister30() { return queryOr(*this, 30, -1); }

int KRX520Device::getControlRegister31() { return queryOr(*this, 31, -1); }

int KRX520Device::getControlRegister35() {
  constexpr int kUnset = 255;
  constexpr int kDefault = 16;
  const int value = queryOr(*this, 35, kDefault);
  return value == kUnset ? kDefault : value;
}

bool KRX520Device::getControlFlag22() {
  try {
    return readRegister(Register(kControlModule, 22, 0), kQueryTimeoutMs) != 0;
  } catch (const KRX520Exception&) {
    return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Sensor set-up

void KRX520Device::initializeDevice(DeviceInitializationParameters parameters) {
  int probe = -1;
  try {
    probe = readRegister(Register(kControlModule, kExtendedSetUpProbeRegister, 0), kSetUpTimeoutMs);
  } catch (const std::exception&) {
    // A device that can't tell gets the basic set-up.
  }
  const auto write = [this](unsigned address, std::uint32_t value) {
    transact(DIRECTION_WRITE, Register(kControlModule, address, value), kSetUpTimeoutMs);
  };
  const int word = KRX520DeviceDataControl::computeSensorConfigurationRegister(parameters);
  write(kConfigurationRegister, static_cast<std::uint32_t>(word));
  write(kSetting4Register, registerValueOf(parameters.setting4));
  if (probe != kExtendedSetUp) return;
  const std::array<std::int8_t, 5> extended = {parameters.setting5, parameters.setting1,
                                               parameters.setting6, parameters.setting7,
                                               parameters.setting3};
  unsigned address = 24;
  for (const std::int8_t setting : extended) write(address++, registerValueOf(setting));
}

}  // namespace KRX520DeviceMain
