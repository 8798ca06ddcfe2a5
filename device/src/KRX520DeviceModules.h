#pragma once
// The device modules that several parts of the library reach by number. A module is a bank of
// 32-bit registers; a frame carries the low 8 bits of its number.

namespace KRX520DeviceMain {

// The control registers: address = register number.
constexpr unsigned kControlModule = 1;
// EEPROM page transfers: address = the page's byte address; the page's raw bytes follow the
// frame.
constexpr unsigned kPageModule = 29;
// Button frames, sent by the device unsolicited: address = the button, value 0 down, 1 up.
constexpr unsigned kButtonModule = 33;
// EEPROM bytes one at a time: address = byte address, value = the byte.
constexpr unsigned kEepromByteModule = 160;

}  // namespace KRX520DeviceMain
