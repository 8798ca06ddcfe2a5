#pragma once
// The device object on the emulated device's line, for the tests of the device object.

#include <memory>

#include "KRX520Device.h"
#include "krx520_emulator/EmulatedDevice.h"
#include "krx_testing/krx520_device_library/DeviceTestCommon.h"

namespace krx520_device_test {

using krx520_device_library::EEPROMBlock;
using krx520_device_library::Register;
using krx520_emulator::EmulatedDevice;
using krx520_emulator::Fault;
using KRX520DeviceMain::KRX520Device;

// Opens `emulator`'s line for `device` and starts its polling thread, as a connect does once it
// has found the port.
inline void openLine(KRX520Device& device, const EmulatedDevice& emulator) {
  device.port().setPort(emulator.portName());
  device.port().open();
  device.startPollThread();
}

class DeviceOnEmulator : public ::testing::Test {
 protected:
  DeviceOnEmulator() {
    useOwnButtonEvent();
    device = std::make_unique<KRX520Device>();
  }

  // Opens the emulator's line, as connect does, with `blockSize` bytes a page on both ends.
  void connect(int blockSize = 16) {
    emulator.setPageSize(static_cast<unsigned>(blockSize));
    device->setEEPROMBlockSize(blockSize);
    openLine(*device, emulator);
  }

  EmulatedDevice emulator;
  std::unique_ptr<KRX520Device> device;
};

}  // namespace krx520_device_test
