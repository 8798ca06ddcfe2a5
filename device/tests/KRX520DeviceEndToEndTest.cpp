// The kit as an application uses it: find the device among several on the serial ports, set it
// up, store a calibration fitted from its targets, read a buffer of samples and the calibration
// back, and turn each sample into a color. Every step goes through the library's interface and
// the shared libraries; the devices are emulated on pseudo-terminals.

#include <cmath>
#include <memory>
#include <vector>

#include "huemetry/CalibrationParameters.h"
#include "krx520_device_library/KRX520DeviceLibrary.h"
#include "krx520_emulator/EmulatedDevice.h"
#include "krx_testing/huemetry/CalibrationFixtures.h"
#include "krx_testing/krx520_device_library/DeviceTestCommon.h"

namespace krx520_device_test {
namespace {

using huemetry::CalibrationParameters;
using huemetry::ColorADC;
using huemetry::ColorXYZ;
using krx520_device_library::KRX520DeviceInterface;
using krx520_device_library::test_hooks::SerialPortDescription;
using krx520_device_library::test_hooks::setSerialPortLister;
using krx520_emulator::EmulatedDevice;

constexpr double kDeviceTemperature = 27.25;  // a whole sixteenth, between two drift rows
constexpr int kSampleCount = 256;

// A value as the device stores it, in millionths rounded half up, and as it reads back.
double inMillionths(double value) { return std::floor(value * 1000000.0 + 0.5) / 1000000.0; }

// The 24-target chart fitted under D65 / 2 degree against a black of 0 counts, so that the
// black/white correction of the fit (offset the black, factor 1) is the one a calibration read
// from a device holds; then held at the device's resolution, so that the calibration read back
// is this one.
CalibrationParameters fittedCalibration() {
  CalibrationParameters p = calibration_fixtures::chartCalibration();
  p.calibrationData.calibrationTargetMeasures.black = ColorADC(0, 0, 0, 25.0);
  p.computeCalibrationParameters(
      huemetry::ColorIlluminantObserver(huemetry::ILLUMINANT_D65, huemetry::OBSERVER_2_DEG));
  for (auto& row : p.calibrationMatrix.matrix) {
    for (double& coefficient : row) coefficient = inMillionths(coefficient);
  }
  p.rgbOffset = huemetry::ColorGeneric(inMillionths(p.rgbOffset.component1),
                                       inMillionths(p.rgbOffset.component2),
                                       inMillionths(p.rgbOffset.component3));
  return p;
}

// 256 samples spread over the targets' measures, brighter and darker.
std::vector<EmulatedDevice::Sample> samplesAround(const CalibrationParameters& calibration) {
  std::vector<EmulatedDevice::Sample> samples;
  for (int i = 0; i < kSampleCount; ++i) {
    const ColorADC& target = calibration.calibrationData.deviceMeasures[i % 24];
    const double gain = 0.8 + 0.4 * i / kSampleCount;
    samples.push_back({static_cast<std::int32_t>(target.adc1 * gain),
                       static_cast<std::int32_t>(target.adc2 * gain),
                       static_cast<std::int32_t>(target.adc3 * gain)});
  }
  return samples;
}

TEST(KRX520DeviceEndToEnd, CalibratedSamplesOfTheDeviceWithTheRightSerialNumber) {
  useOwnButtonEvent();
  EmulatedDevice devices[3];
  std::vector<SerialPortDescription> ports;
  for (int i = 0; i < 3; ++i) {
    devices[i].setSerialNumber(520001 + i);
    devices[i].setTemperature(kDeviceTemperature);
    ports.push_back({devices[i].portName(), "emulated", "pty"});
  }
  setSerialPortLister([ports] { return ports; });
  EmulatedDevice& ours = devices[1];
  const CalibrationParameters fitted = fittedCalibration();
  const std::vector<EmulatedDevice::Sample> samples = samplesAround(fitted);
  ours.setSamples(3, samples);

  KRX520DeviceInterface* device = krx520_device_library::createKRX520Device();
  device->connectBySerialNumber(520002);
  EXPECT_EQ(ours.portName(), device->getPortName());
  krx520_device_library::DeviceInitializationBlock settings{};
  settings.parameters = {3, 5, 2, 1, 0, 0, 0, 1};
  device->initializeDevice(settings);
  device->writeCalibrationParameters(fitted);
  const krx520_device_library::SampleBuffer buffer = device->readModule3Samples(1000);
  CalibrationParameters read = device->readCalibrationParameters();
  device->destroy();
  setSerialPortLister(nullptr);

  ASSERT_EQ(kSampleCount, buffer.count);
  CalibrationParameters reference = fitted;
  for (int i = 0; i < kSampleCount; ++i) {
    SCOPED_TRACE("sample " + std::to_string(i));
    const ColorADC raw(samples[i].channel1, samples[i].channel2, samples[i].channel3,
                       kDeviceTemperature);
    const ColorXYZ expected = reference.calibrateDeviceMeasure(raw);
    const ColorXYZ actual = read.calibrateDeviceMeasure(buffer.samples[i]);
    EXPECT_NEAR(expected.X, actual.X, 1e-6 * std::fabs(expected.X));
    EXPECT_NEAR(expected.Y, actual.Y, 1e-6 * std::fabs(expected.Y));
    EXPECT_NEAR(expected.Z, actual.Z, 1e-6 * std::fabs(expected.Z));
    EXPECT_EQ(huemetry::ILLUMINANT_D65, actual.illuminantObserver.illuminant);
  }
  // The other devices were only asked who they are.
  EXPECT_EQ(1000000u, ours.registerValue(23, 0));
  EXPECT_EQ(0u, devices[0].registerValue(7, 0));
  EXPECT_EQ(0u, devices[2].registerValue(7, 0));
}

}  // namespace
}  // namespace krx520_device_test
