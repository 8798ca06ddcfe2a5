#pragma once
// The one implementation of KRX520DeviceInterface: each operation forwards to the device object
// it is made of, or is itself a register transaction or two on it, and counts itself in and out
// as a call in flight, so that destroy() can end the calls of other threads before it frees the
// object. Made only by createKRX520Device, ended only by destroy(); clients never see it by name.

#include <string>

#include "KRX520Device.h"
#include "krx520_device_library/KRX520DeviceInterface.h"

namespace krx520_device_library {

class KRX520DeviceAdapter final : public KRX520DeviceInterface,
                                  public KRX520DeviceMain::KRX520Device {
 public:
  KRX520DeviceAdapter() = default;
  // Deleting the object through its device-object base ends the whole adapter.
  ~KRX520DeviceAdapter() override;

  void destroy() override;
  void connectToPort(std::string port) override;
  void connectBySerialNumber(int serialNumber) override;
  void disconnect() override;
  bool isConnected() override;
  std::string getPortName() override;
  void initializeDevice(DeviceInitializationBlock settings) override;
  int getSerialNumber() override;
  huemetry::Version getFirmwareVersion() override;
  bool isExtendedEEPROMAccessSupported() override;
  bool getControlFlag29() override;
  int getControlRegister30() override;
  int getControlRegister31() override;
  int getControlRegister35() override;
  void writeControlRegister(unsigned address, unsigned value) override;
  double getControlRegister21Temperature() override;
  double getTemperature() override;
  huemetry::CalibrationParameters readCalibrationParameters() override;
  void writeCalibrationParameters(huemetry::CalibrationParameters parameters) override;
  huemetry::TemperatureDriftParameters readTemperatureDriftParameters() override;
  void writeTemperatureDriftParameters(huemetry::TemperatureDriftParameters parameters) override;
  huemetry::ColorGeneric getTemperatureDriftScalingFactor(double temperature) override;
  void writeTargetMeasures(huemetry::TargetMeasures measures) override;
  huemetry::TargetMeasures readTargetMeasures() override;
  void setControlFlag22(bool value) override;
  bool getControlFlag22() override;
  void writeModule193Color(huemetry::ColorXYZ color) override;
  huemetry::ColorXYZ readModule193Color() override;
  float readModule195Value() override;
  int getControlRegister12() override;
  void clearControlRegister12() override;
  int waitButtonEvent(int button, unsigned timeoutMs) override;
  void setControlFlag4(int value) override;
  void setTimeValue(unsigned value) override;
  int getTimeValue() override;
  void setControlRegister20(int value) override;
  int getControlRegister20() override;
  void setControlRegister6(unsigned value, int timeoutMs) override;
  SampleBuffer readModule3Samples(int timeoutMs) override;
  SampleBuffer readModule5Samples(int timeoutMs) override;
  huemetry::ColorADC readModule35Sample(int timeoutMs) override;
  huemetry::ColorADC readModule51Sample(int timeoutMs) override;
  huemetry::ColorXYZ readModule67Color(int timeoutMs) override;
  void writeRegister(Register reg, int timeoutMs) override;
  int readRegister(Register reg, int timeoutMs) override;
  bool writeEEPROMBlock(const EEPROMBlock* block, int timeoutMs) override;
  EEPROMBlock readEEPROMBlock(int address, int timeoutMs) override;
  bool writeEEPROM(const std::uint8_t* data, unsigned size, int address) override;
  void readEEPROM(void* buffer, unsigned size, int address) override;
  int getEEPROMBlockSize() override;
  int getLastStatus() override;

 private:
  // One read or write of control register `address`.
  int readControlRegister(unsigned address, int timeoutMs);
  void writeControl(unsigned address, std::uint32_t value, int timeoutMs);
};

}  // namespace krx520_device_library
