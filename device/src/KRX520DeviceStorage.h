#pragma once
// What the calibration and drift-table storage share: the calibration modules and EEPROM bytes
// reached one register transaction at a time, the scale of module 23, and the EEPROM images
// that move by pages.

#include <cstddef>
#include <cstdint>

#include "KRX520Device.h"
#include "KRX520DeviceModules.h"
#include "KRX520ErrorCodes.h"
#include "krx520_device_library/KRX520DeviceDataControl.h"
#include "krx520_device_library/KRX520Exception.h"
#include "platform/LittleEndian.h"

namespace KRX520DeviceMain {
namespace storage {

// The names the storage code is written in; its files take them with `using namespace storage`.
using huemetry::ColorGeneric;
using krx520_device_library::Register;
using KRX520Exceptions::KRX520Exception;
namespace codes = KRX520Exceptions;
namespace data_control = KRX520DeviceDataControl;

// Every register transaction of the storage waits this long for its reply.
constexpr int kTimeoutMs = 5000;
// Module 23, address 0: the scale that the stored calibration values are multiplied by.
constexpr unsigned kScaleModule = 23;
// The scale the library stores its values with.
constexpr double kScale = 1000000.0;
// What an EEPROM byte that holds nothing reads; the images written by pages are filled with it
// where they store nothing.
constexpr std::uint8_t kErasedByte = 0xFF;

// One read of `module`/`address` carrying `value`; the reply's value.
int readModule(KRX520Device& device, unsigned module, unsigned address, std::uint32_t value = 0);
// One write of `value` to `module`/`address`.
void writeModule(KRX520Device& device, unsigned module, unsigned address, std::uint32_t value);

// EEPROM byte `address` as the device answers it (the whole value).
int readEepromByte(KRX520Device& device, unsigned address);
// `value` sent whole to EEPROM byte `address`; the device keeps its low 8 bits.
void writeEepromByte(KRX520Device& device, unsigned address, std::uint32_t value);
// A temperature as the device keeps it: a temperature data word, sixteenths of a degree in bits
// 3 to 15 (a negative temperature also sets bit 16, which two EEPROM bytes leave out).
std::uint32_t temperatureWord(double celsius);
double temperatureOfWord(std::uint32_t word);
// The temperature word of EEPROM bytes `address` (low byte) and `address` + 1, read in that
// order.
double readEepromTemperature(KRX520Device& device, unsigned address);
// A temperature's word to EEPROM bytes `address` (low byte) and `address` + 1, in that order.
void writeEepromTemperature(KRX520Device& device, unsigned address, double celsius);

// The scale of module 23. A scale of 0 or below (a device that was never calibrated) would make
// every stored value infinite or not a number: KRX520Exception 0.
double readScale(KRX520Device& device);

// The firmware decides first: before 1.2 no page moves whatever block size the device reported,
// and an operation that moves pages goes on to its first page, which fails with 17 as it does
// with any block size. On later firmware, a block size that no page moves fails the operation
// with KRX520Exception 0, the page transfers' own refusal, checked before its first write or its
// first page: a write then changes nothing (not the counts and bounds that describe the pages
// either), and a read never takes the refusal for stored data that doesn't hold together. The
// firmware version is read once per connection, so this can also throw the codes of that read.
void requireMovablePages(KRX520Device& device);

// `size` bytes to the EEPROM from `address` by whole pages. A page the device refuses (an error
// status or a confirmation other than 0) fails with KRX520Exception 14, and no later page is
// sent.
void writeEepromImage(KRX520Device& device, const std::uint8_t* image, unsigned size,
                      unsigned address);

}  // namespace storage
}  // namespace KRX520DeviceMain
