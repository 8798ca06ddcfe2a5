#pragma once
// A KRX52x color-measuring device on a serial port: connection, measures and temperatures,
// sensor set-up, the calibration kept in the device, button gestures, and raw register and
// EEPROM access. Made by createKRX520Device and ended only through destroy(); callers never
// delete it.
//
// Every operation is one or more register transactions: a 9-byte request and the device's reply.
// Failures are krx520_device_library::KRX520DeviceException (a code and its text; see
// KRX520Exception.h), and the serial port's own exceptions where a request can't be written or
// the port can't be opened or closed. Time-outs are in milliseconds.
//
// Threads. The object may be used from several threads, one transaction at a time; an operation
// made of several transactions is not atomic as a whole. A request is sent only while the object
// reads the device's replies: a transaction made while a connect or a disconnect has the port
// open but doesn't read it ends at once with code 6 and sends nothing, so that no reply is left
// for the next connection to take as its own.
// disconnect() ends the transactions that other threads have waiting for a reply (code 6), and a
// connect that another thread has under way: that connect tries no further port and ends with
// code 2, and the disconnect returns once it has ended, the object disconnected. Before the port
// is let go, a reply already on its way is read (for up to 100 ms) and its transaction takes it,
// so that the next connection can't take it as its own. Two connects, or
// two disconnects, wait for each other: the second connect then throws 8 if the first connected.
// A disconnect does not end a waitButtonEvent under way, which needs no connection.
//
// destroy() may be called while other threads are inside calls of the object: it ends them, waits
// until none is left, then frees the object, within about a second. A transaction waiting for its
// reply, or still to send its request, ends with code 6 (KRX520Exceptions::REQUEST_TIMEOUT)
// without sending it; a waitButtonEvent with code 13 (BUTTON_EVENT_TIMEOUT) within a period of
// 200 ms; a connect with code 2 (NO_DEVICE_FOUND), as a disconnect ends it. A call that is not
// ordered before destroy() (one begun on another thread after destroy() began, or any call after
// it returned) is the caller's fault, and a thread whose call ended during destroy() must not
// call the object again: the object is gone.
//
// What the device's protocol leaves as it is, and callers should know:
// - A reply is matched to its request by module only, not by address or direction: a reply that
//   comes after its request gave up (code 6) may be taken as the reply of the next request to
//   the same module.
// - Nothing resynchronises the line after a lost or stray byte: a frame is always the next 9
//   bytes, so every later reply is taken apart from shifted bytes (codes 15, 14 or wrong values)
//   until the device is connected anew.
// - A page write's go-ahead is answered with the page whatever status the go-ahead carries.
// - A page read that the device refuses ends as a time-out (code 6), not as a firmware error.

#include <cstddef>
#include <cstdint>
#include <string>

#include "huemetry/CalibrationParameters.h"
#include "huemetry/Colors.h"
#include "huemetry/TargetMeasures.h"
#include "huemetry/TemperatureDriftParameters.h"
#include "huemetry/Version.h"
#include "krx520_device_library/DeviceInitializationParameters.h"
#include "krx520_device_library/KRX520DeviceExport.h"
#include "krx520_device_library/Register.h"
#include "krx520_device_library/SampleBuffer.h"

namespace krx520_device_library {

// The sensor set-up that initializeDevice takes by value: a block of 132 bytes of which only the
// leading eight settings are read.
struct DeviceInitializationBlock {
  DeviceInitializationParameters parameters;
  std::uint8_t reserved[124];
};

static_assert(sizeof(DeviceInitializationBlock) == 132 &&
                  offsetof(DeviceInitializationBlock, parameters) == 0,
              "the set-up block crosses library boundaries by value");

class KRX520_DEVICE_EXPORT KRX520DeviceInterface {
 public:
  // The order of these operations is the library's binary interface with outside callers:
  // never reorder, insert or remove one.

  // Disconnects and frees the object, in any state; the pointer is invalid afterwards. Calls that
  // other threads have inside the object are ended first (see Threads above); a call not ordered
  // before destroy(), or one after a call ended by it, is the caller's fault.
  virtual void destroy() = 0;

  // Connection. connectToPort connects on the port named, or, for an empty name, on the first
  // present port whose device answers; connectBySerialNumber on the first present port whose
  // device answers with that serial number (any device for 0). Both print the ports they try on
  // standard output and throw 2 when no device is found or a disconnect of another thread ended
  // them, 8 when already connected. A port they tried and let go, and the port a disconnect
  // lets go, get back the line settings they had.
  virtual void connectToPort(std::string port) = 0;
  virtual void connectBySerialNumber(int serialNumber) = 0;
  // Does nothing when not connected. Transactions of other threads waiting for a reply end with
  // code 6, and a connect of another thread under way with code 2; a waitButtonEvent goes on to
  // its time-out.
  virtual void disconnect() = 0;
  // Whether the device answers now; never throws.
  virtual bool isConnected() = 0;
  // The port of the last successful connect; empty before one.
  virtual std::string getPortName() = 0;

  // Sets the sensor up from the block's settings.
  virtual void initializeDevice(DeviceInitializationBlock settings) = 0;
  // Control register 13.
  virtual int getSerialNumber() = 0;
  // Read from the device once per connection.
  virtual huemetry::Version getFirmwareVersion() = 0;
  // Firmware 1.2 or later reaches EEPROM bytes above 255 and moves EEPROM pages.
  virtual bool isExtendedEEPROMAccessSupported() = 0;
  // Control register 29 is not 0; true when the device refuses it.
  virtual bool getControlFlag29() = 0;
  // Control registers 30 and 31 (the model code); -1 when the device refuses them.
  virtual int getControlRegister30() = 0;
  virtual int getControlRegister31() = 0;
  // Control register 35, 255 answered as 16; 16 when the device refuses it.
  virtual int getControlRegister35() = 0;
  virtual void writeControlRegister(unsigned address, unsigned value) = 0;
  // Control register 21 in sixteenths of a degree, as degrees Celsius.
  virtual double getControlRegister21Temperature() = 0;
  // The sensor temperature in degrees Celsius.
  virtual double getTemperature() = 0;

  // The calibration kept in the device. A target set that the device doesn't give (a firmware
  // error, firmware before 1.2, a count that disagrees with the set) reads as no targets; a fault
  // of the line while reading it (codes 3, 6, 15, 18, the port's exceptions) is thrown, and so is
  // 0 on firmware 1.2 or later when the block size reported at connect (getEEPROMBlockSize) is
  // one no page moves (other than 16 or 32). The calibration and drift-table writes throw 0 for
  // such a block size before they write anything. Before firmware 1.2 the block size plays no
  // part: the writes store what comes before their pages and throw 17 at the first page.
  virtual huemetry::CalibrationParameters readCalibrationParameters() = 0;
  virtual void writeCalibrationParameters(huemetry::CalibrationParameters parameters) = 0;
  virtual huemetry::TemperatureDriftParameters readTemperatureDriftParameters() = 0;
  virtual void writeTemperatureDriftParameters(huemetry::TemperatureDriftParameters parameters) = 0;
  // The drift factors of the three channels at `temperature`, from the device's table.
  virtual huemetry::ColorGeneric getTemperatureDriftScalingFactor(double temperature) = 0;
  // The latest black/white pair with its date.
  virtual void writeTargetMeasures(huemetry::TargetMeasures measures) = 0;
  virtual huemetry::TargetMeasures readTargetMeasures() = 0;

  // Control register 22; reading it answers false when the device fails to tell.
  virtual void setControlFlag22(bool value) = 0;
  virtual bool getControlFlag22() = 0;
  // Module 193: three coordinates in hundredths, rounded half up; read back under D65 / 2
  // degree. The color's illuminant and observer are not sent.
  virtual void writeModule193Color(huemetry::ColorXYZ color) = 0;
  virtual huemetry::ColorXYZ readModule193Color() = 0;
  // Module 195 in thousandths.
  virtual float readModule195Value() = 0;
  virtual int getControlRegister12() = 0;
  virtual void clearControlRegister12() = 0;
  // Waits about `timeoutMs` for a gesture of button `button`: 0 long press, 1 came up while
  // idle, 2 click, 3 double click; throws 9, 10, 12 or 13. It reads the button frames this
  // object receives, in periods of 200 ms, and takes only those of its button: waits of several
  // threads for different buttons each get their own. A frame stays for a later wait of its
  // button until one takes it, whatever its age; the object keeps the 64 latest and drops the
  // older ones, and a connect drops those of the connection before. Kept frames are replayed by
  // the times they came: once a wait has taken a frame, a gap of 200 ms or more after it (to the
  // next frame, or to now) is the quiet period that ends the wait, and the frames after it are
  // the next wait's. So a long press made while no wait ran answers 0, then 1 at the next wait;
  // two clicks 400 ms apart answer 2 twice. Needs no connection.
  virtual int waitButtonEvent(int button, unsigned timeoutMs) = 0;
  // Control register 4 = 1 when `value` is 0, else 0.
  virtual void setControlFlag4(int value) = 0;
  // Control register 2, 0 to 255; a larger value throws 5 and sends nothing.
  virtual void setTimeValue(unsigned value) = 0;
  virtual int getTimeValue() = 0;
  virtual void setControlRegister20(int value) = 0;
  virtual int getControlRegister20() = 0;
  // Control register 6 = `value`, at most 256.
  virtual void setControlRegister6(unsigned value, int timeoutMs) = 0;

  // Measures.
  virtual SampleBuffer readModule3Samples(int timeoutMs) = 0;
  virtual SampleBuffer readModule5Samples(int timeoutMs) = 0;
  virtual huemetry::ColorADC readModule35Sample(int timeoutMs) = 0;
  virtual huemetry::ColorADC readModule51Sample(int timeoutMs) = 0;
  // Sample 0 of module 67 in hundredths, under D65 / 2 degree.
  virtual huemetry::ColorXYZ readModule67Color(int timeoutMs) = 0;

  // Raw access. A write sends `reg` as a write and a read as a read, whatever its direction.
  virtual void writeRegister(Register reg, int timeoutMs) = 0;
  virtual int readRegister(Register reg, int timeoutMs) = 0;
  // One EEPROM page at its address with the low 4 bits cleared; the write answers whether the
  // device confirmed it with 0. Pages and whole-page transfers throw 17 before firmware 1.2,
  // before anything else is looked at but a null block, then 0 for a block size other than 16
  // or 32.
  virtual bool writeEEPROMBlock(const EEPROMBlock* block, int timeoutMs) = 0;
  virtual EEPROMBlock readEEPROMBlock(int address, int timeoutMs) = 0;
  // Whole pages from an address that is a multiple of 16: the write answers whether every page
  // was confirmed with 0 (false, with no page sent, for a size that is not whole pages); the read
  // throws 1 for such a size. Both first ask the firmware version (once per connection) and
  // throw the codes of that read.
  virtual bool writeEEPROM(const std::uint8_t* data, unsigned size, int address) = 0;
  virtual void readEEPROM(void* buffer, unsigned size, int address) = 0;
  // Bytes per EEPROM page (16 until a connect read the device's).
  virtual int getEEPROMBlockSize() = 0;
  // The status byte of the last frame received, sign-extended.
  virtual int getLastStatus() = 0;

 protected:
  KRX520DeviceInterface();
  KRX520DeviceInterface(const KRX520DeviceInterface&);
  KRX520DeviceInterface& operator=(const KRX520DeviceInterface&);
  // Not virtual and not public: an object ends through destroy(), inside the library.
  ~KRX520DeviceInterface() = default;
};

}  // namespace krx520_device_library
