/*
 * Storage helpers in which each module or EEPROM byte access is one register transaction with the
 * storage time-out. A temperature goes to or from EEPROM as two byte transactions, low byte first.
 * A page image is handed to the device's writeEEPROM, and a false answer becomes a firmware error.
 */
#include "KRX520DeviceStorage.h"

namespace KRX520DeviceMain {
namespace storage {

int readModule(KRX520Device& device, unsigned module, unsigned address, std::uint32_t value) {
  // Every storage transaction passes kTimeoutMs, so each call waits up to 5000 ms for its reply.
  return device.transact(DIRECTION_READ, Register(module, address, value), kTimeoutMs);
}

void writeModule(KRX520Device& device, unsigned module, unsigned address, std::uint32_t value) {
  device.transact(DIRECTION_WRITE, Register(module, address, value), kTimeoutMs);
}

int readEepromByte(KRX520Device& device, unsigned address) {
  return readModule(device, kEepromByteModule, address);
}

void writeEepromByte(KRX520Device& device, unsigned address, std::uint32_t value) {
  writeModule(device, kEepromByteModule, address, value);
}

std::uint32_t temperatureWord(double celsius) {
  // The int conversion to unsigned is modular, so a negative result keeps its two's-complement
  // bits.
  return static_cast<std::uint32_t>(data_control::convertTemperatureToData(celsius));
}

double temperatureOfWord(std::uint32_t word) {
  return data_control::convertDataToTemperature(static_cast<int>(word));
}

double readEepromTemperature(KRX520Device& device, unsigned address) {
  // Each answer is masked to 8 bits because the device's whole value comes back; for example, low
  // 0x30 and high 0x01 give the word 0x0130.
  const std::uint32_t low = static_cast<std::uint32_t>(readEepromByte(device, address)) & 0xFFu;
  const std::uint32_t high =
      static_cast<std::uint32_t>(readEepromByte(device, address + 1)) & 0xFFu;
  return temperatureOfWord((high << 8) | low);
}

void writeEepromTemperature(KRX520Device& device, unsigned address, double celsius) {
  const std::uint32_t word = temperatureWord(celsius);
  // For example, the word 0x0130 goes out as 0x30 to address, then 0x01 to address + 1.
  writeEepromByte(device, address, word & 0xFFu);
  writeEepromByte(device, address + 1, (word >> 8) & 0xFFu);
}

double readScale(KRX520Device& device) {
  const int scale = readModule(device, kScaleModule, 0);
  if (scale <= 0) throw KRX520Exception(codes::GENERAL_FAILURE);
  return static_cast<double>(scale);
}

void requireMovablePages(KRX520Device& device) {
  // The block size is fetched only for the exception it can throw, and its value is discarded.
  if (device.isExtendedEEPROMAccessSupported()) device.checkedEEPROMBlockSize();
}

void writeEepromImage(KRX520Device& device, const std::uint8_t* image, unsigned size,
                      unsigned address) {
  // writeEEPROM stops at the first page that is not confirmed with 0 and answers false; a page
  // refused with an error status has already thrown 14.
  if (!device.writeEEPROM(image, size, static_cast<int>(address))) {
    throw KRX520Exception(codes::FIRMWARE_ERROR);
  }
}

}  // namespace storage
}  // namespace KRX520DeviceMain
