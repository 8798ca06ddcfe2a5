#pragma once
// The device object: one per connected device, the worker behind the device interface. Every
// operation is one or more register transactions: a 9-byte request written by the caller's
// thread, and the reply that the object's polling thread reads and hands over. The polling
// thread also moves the raw bytes of EEPROM page transfers and signals button frames on the
// named event "ButtonStateChanged", which every device object of every process of the user
// shares.
//
// Callers may use one object from several threads: one transaction is in flight at a time, and
// an operation made of several transactions is not atomic as a whole. A request goes out only
// on the connection whose polling thread its transaction saw taking replies, before that thread
// stops; a polling thread that stops first lets such a request out and reads the reply on its
// way, so that no request or reply is left for a later connection to take as its own.
//
// Replies are matched to their request by module only, as the device's protocol allows: a reply
// that comes after its transaction gave up, once the next request of the same module is out,
// is taken as that request's reply. A reply handed over while no transaction waits is dropped
// when the next request goes out. Nothing resynchronises the byte stream after a lost or stray
// byte: a frame is always the next 9 bytes.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SerialLink.h"
#include "huemetry/CalibrationParameters.h"
#include "huemetry/ColorADC.h"
#include "huemetry/ColorLab.h"
#include "huemetry/Version.h"
#include "krx520_device_library/DeviceInitializationParameters.h"
#include "krx520_device_library/Register.h"
#include "krx520_device_library/SampleBuffer.h"
#include "platform/NamedEvent.h"

namespace KRX520DeviceMain {

class KRX520Device;

// The polling thread's body: polling steps until stopPolling is set.
void pollLoop(KRX520Device* device);

class KRX520Device {
 public:
  // Not connected, on a real serial port without a name; no thread runs yet. Throws
  // std::system_error when the named event can't be opened.
  KRX520Device();
  // The same on another line (an in-memory one for fuzzing).
  explicit KRX520Device(std::unique_ptr<SerialLink> port);
  KRX520Device(const KRX520Device&) = delete;
  KRX520Device& operator=(const KRX520Device&) = delete;
  // Stops and joins the polling thread and closes the port; never throws.
  virtual ~KRX520Device();

  // One register transaction: sends `reg` with `direction` as its byte 0 and answers the
  // reply's value. Throws KRX520Exception 17 (EEPROM byte above 255 of module 160 on firmware
  // before 1.2), 3 (port not open), 18 (request not sent whole), 6 (no reply within
  // `timeoutMs`, always for a time-out of 0 or less; at once and without sending anything while
  // no polling thread takes replies, none running or the one running stopping, and once the
  // object is ending), 15 (reply of another module), 14 (reply with a non-zero status); an
  // exception of the port's write passes through. The object stays usable after each.
  int transact(CommunicationDirection direction, krx520_device_library::Register reg,
               int timeoutMs);
  int readRegister(krx520_device_library::Register reg, int timeoutMs);

  // One page write of the first getEEPROMBlockSize() bytes of `block` at its address with the
  // low 4 bits cleared; true when the device confirms it with the value 0. Throws 1 for a null
  // block, then 17 before firmware 1.2 (whatever the block size), then 0 for a block size other
  // than 16 or 32, and the codes of a transaction.
  bool writeEEPROMBlock(const krx520_device_library::EEPROMBlock* block, int timeoutMs);
  // One page read at `address` with its low 4 bits cleared; the block answers that address.
  // Throws as writeEEPROMBlock.
  krx520_device_library::EEPROMBlock readEEPROMBlock(int address, int timeoutMs);
  // `size` bytes by whole pages from `address`, each page with a time-out of 5000 ms. Throws 17
  // before firmware 1.2 first, then 0 for a block size other than 16 or 32. The address must be
  // a multiple of 16 and the size a whole number of pages: otherwise writeEEPROM answers false
  // and readEEPROM throws 1, before any page is sent. writeEEPROM answers true when every page
  // was confirmed with 0 (false for no page), and stops at the first refused page.
  bool writeEEPROM(const unsigned char* data, unsigned size, int address);
  void readEEPROM(void* buffer, unsigned size, int address);

  // The device's firmware version, read from control register 8 once per connection.
  huemetry::Version getFirmwareVersion();
  // Forgets the firmware version, so that the next query asks the device again; the answer to a
  // query under way is not kept either.
  void forgetFirmwareVersion();
  // Firmware 1.2 or later reaches EEPROM bytes above 255 and moves EEPROM pages.
  bool isExtendedEEPROMAccessSupported();

  // The status byte of the last frame received, sign-extended.
  int getLastStatus();
  // Bytes per EEPROM page transfer as the device reported it (16 until then).
  int getEEPROMBlockSize() const;
  void setEEPROMBlockSize(int size);
  // The block size when pages move with it (16 or 32); KRX520Exception 0 otherwise, the refusal
  // of every page transfer on firmware 1.2 or later.
  int checkedEEPROMBlockSize() const;

  // ---- Calibration kept in the device ------------------------------------------------------
  // The calibration matrix, RGB offset, uniformity factors and two black/white sets live in
  // calibration modules scaled by module 23; the target set, each target's measure, the dates and
  // the drift table in the EEPROM. Each operation is a sequence of transactions with no lock of
  // its own: a failure leaves the writes before it done, and another thread's transactions may
  // come between them. Register transactions wait 5000 ms, page transfers 5000 ms a page.

  // Scale, matrix, RGB offset, uniformity factors, the targets (writeCalibrationData) and the
  // calibration date, in that order. The correction triples, set 2, the drift table, the
  // uniformity target and the enabled-target flags are not stored. Throws 14 when the device
  // refuses a page of the target image. The writes that end with pages (this one,
  // writeCalibrationData and writeTemperatureDriftParameters) ask the firmware first: before
  // 1.2 they write what precedes the pages and throw 17 at the first page, whatever the block
  // size; on later firmware they throw 0 for a block size other than 16 or 32 before they write
  // anything.
  void writeCalibrationParameters(huemetry::CalibrationParameters parameters);
  // The stored calibration: the matrix under D65 / 2 degree, correction factor 1 and offset 0,
  // the targets as readCalibrationData finds them, both dates and the drift table. Throws 0 for a
  // scale of 0 or below (a device never calibrated).
  huemetry::CalibrationParameters readCalibrationParameters();
  // Set 1 of black/white measures, the target count and set, then the 256-byte target image.
  void writeCalibrationData(const huemetry::CalibrationData& data);
  // The stored targets with both black/white sets. A target set that the device doesn't give
  // (a firmware error, firmware before 1.2, a count that disagrees with the set, a set or version
  // the targets don't have) gives no targets; a firmware error at the first look at the set
  // gives the default targets. A fault of the line while reading them (codes 3, 6, 15 and 18,
  // the port's exceptions) passes on, and so does 0 for a block size other than 16 or 32 on
  // firmware 1.2 or later, met before the first target page.
  huemetry::CalibrationData readCalibrationData();
  // The stored target set with each target's measure, and its enabled flags from the device's
  // mask. Throws 0 when the stored count disagrees with the stored set, then 17 before firmware
  // 1.2, then 0 for a block size other than 16 or 32.
  huemetry::CalibrationData readCalibrationTargets();
  // Set 1, dated now: its date is not stored.
  huemetry::TargetMeasures readCalibrationTargetMeasures();
  // Set 2 with its date in date slot 1.
  void writeTargetMeasures(huemetry::TargetMeasures measures);
  huemetry::TargetMeasures readTargetMeasures();
  // Date slot 0 (the calibration) or 1 (set 2); any other slot throws 1.
  void writeDateTime(int slot, huemetry::DateTime dateTime);
  huemetry::DateTime readDateTime(int slot);
  // The EEPROM byte register of the slot's first byte.
  krx520_device_library::Register dateTimeRegister(int slot);

  // ---- Temperature drift table kept in the device -------------------------------------------
  // Row count, bounds and up to 72 rows of 14 bytes from EEPROM byte 512; bytes no row covers
  // are 0xFF. The factors are stored × 1,000,000 and read back ÷ the scale of module 23.

  // Throws 14 when the device refuses a page of the rows.
  void writeTemperatureDriftParameters(huemetry::TemperatureDriftParameters parameters);
  // The stored table; the built-in table when the stored row count is not 1 to 72 (none was
  // stored). Throws 0 for a scale of 0 or below.
  huemetry::TemperatureDriftParameters readTemperatureDriftParameters();
  // The three factors at `temperature` from the two stored rows that bracket it, row i standing
  // for the lowest temperature + i. Throws 1 for a temperature that is not a number, 0 for a
  // stored row count outside 1 to 72, bounds wider than the stored rows or a scale of 0 or below.
  huemetry::ColorGeneric getTemperatureDriftScalingFactor(double temperature);
  huemetry::TemperatureDriftLUTBounds readTemperatureDriftLUTBounds();
  // Three 32-bit values stored from `reg.address` on in `reg.module`, each divided by `scale`.
  huemetry::ColorGeneric readFixedPointTriple(krx520_device_library::Register reg, double scale);
  // The 32-bit value of four bytes stored little-endian from `reg.address` on in `reg.module`.
  int readQuadByteValue(krx520_device_library::Register reg);

  // Waits about `timeoutMs` for a gesture of button `button`: 0 long press, 1 came up while
  // idle, 2 click, 3 double click; throws KRX520Exception 9, 10, 12 or 13. The wait reads the
  // frames of its button that this object received, in periods of 200 ms; the shared event
  // only wakes it. A period without a frame of the button lasts its whole 200 ms, whatever set
  // the event meanwhile (another button, another object or process, an event left set), and
  // waits of several threads for different buttons each take their own button's frames.
  // Frames that came while no wait ran are replayed by the times they came: once the button
  // has moved, a gap of 200 ms or more after the frame last taken (to the next frame, or to
  // now) is the quiet period that ends the wait, and the frames after it stay for the next
  // wait; while idle the wait takes the oldest frame however old. No frame is dropped for its
  // age.
  int waitButtonEvent(int button, unsigned timeoutMs);
  // The button of each frame this object received that no wait has taken yet, oldest first.
  std::vector<int> untakenButtonFrames();

  // One polling step: when a whole frame has come within a polling period, reads it and deals
  // with it. Failures of the line end the step and are not passed on.
  void processIncoming();
  // For tests and fuzzing on an in-memory line, never for a device: the caller runs the polling
  // steps itself (from the line's write hook) in place of a polling thread, so transactions send
  // their requests as if one took the replies. A reply that no step has handed over by the time
  // the transaction looks for it ends the transaction with code 6 at once.
  void setPolledByCaller(bool polled);

  // Starts the polling thread on the open port (nothing when it runs already), with no reply,
  // go-ahead or button frame of an earlier connection left; throws std::system_error when no
  // thread can be started. A transaction needs it to send its request and for its reply.
  void startPollThread();
  // Stops and joins the polling thread (nothing when none runs). A transaction that looks at the
  // polling thread from the moment the stop is asked ends with code 6 and sends nothing; one
  // that saw it running sends its request before the thread drains (a write that can't complete
  // gives up within the port's write time-out), and the reply of each request sent, when it comes
  // within 100 ms of the drain's start, is still read and handed over, so that the line is left
  // with no reply on its way before the port can close; a transaction waiting for its reply and
  // getting none ends with code 6. Not from the polling thread itself.
  void stopPollThread();

  SerialLink& port();

  // ---- Connection --------------------------------------------------------------------------

  // The value a device of this family answers in control register 9.
  static constexpr std::uint32_t kIdentificationValue = 0x3235584Bu;

  // Connects on `port`, or, when `port` is empty, on the first present serial port whose device
  // answers the handshake and, when `serialNumber` is not 0, reports that serial number. Present
  // ports are tried in the order of the decimal number that ends their name (/dev/ttyUSB3
  // before /dev/ttyACM12; equal numbers in the order the system lists them), those whose name
  // ends in no digit after them. Prints "Available ports:", each candidate and each attempt on
  // standard output. Throws KRX520Exception 8 on an object that is connected already (before
  // anything is printed; the connection stays as it was), and 2 when no candidate yields a
  // device or a disconnect of another thread (or the object's end) stopped the connect. Every
  // failed attempt leaves no polling thread and the port closed. A second connect of another
  // thread waits for this one to end (and then throws 8 if this one connected).
  void connect(const std::string& port, int serialNumber);
  // connect(port, 0).
  void connectToPort(const std::string& port);
  // connect("", serialNumber).
  void connectBySerialNumber(int serialNumber);
  // Whether the port is open and the device answers the handshake now (within 500 ms).
  bool isConnected() noexcept;
  // Stops the polling thread, closes the port and forgets the firmware version; does nothing
  // when no polling thread runs. The port name and the block size stay. An exception of the
  // port's close passes on. A connect that another thread has under way is stopped, not waited
  // behind: it tries no further port, the polling thread of its attempt stops as
  // stopPollThread() says (every transaction waiting for a reply that doesn't come ends with
  // code 6, the connect's own among them) and it ends with code 2; the disconnect returns once
  // it has ended, the object disconnected. A disconnect of another thread is waited for. Not
  // from the polling thread itself.
  void disconnect();
  // The port of the last successful connect; empty before one and after a connect that found
  // no device.
  std::string getPortName() const;

  // ---- Register services -------------------------------------------------------------------

  // The sensor temperature in degrees Celsius: module 83 on firmware 2 and later, control
  // register 5 before.
  double getTemperature();
  // The sample count of control register 10 and the samples of module `module`, channel-major
  // (modules 3 and 5): channel 1 of sample i at address i, channel 3 at 256 + i and channel 2
  // at 512 + i, read in that order. Every sample carries the temperature read once before them
  // (0.0 when that read throws a KRX520Exception). A count of 0 or less reads no sample and is
  // kept as it is; a count above 256 throws KRX520Exception 19 before any sample is read.
  krx520_device_library::SampleBuffer readSampleBuffer(int module, int timeoutMs);
  // The same of an interleaved module (35, 51, 67): sample i at 3i, 3i + 1 and 3i + 2.
  krx520_device_library::SampleBuffer readSampleTriples(int module, int timeoutMs);
  // Sample 0 of module 35 or 51 with the temperature 0.0; (0, 0, 0, 0.0) when the count is 0
  // or less. Every sample the count names is read, up to 256.
  huemetry::ColorADC readModule35Sample(int timeoutMs);
  huemetry::ColorADC readModule51Sample(int timeoutMs);
  // Sample 0 of module 67 as read by readModule35Sample, each count divided by 100, under D65
  // and the 2 degree observer.
  huemetry::ColorLab readModule67Color(int timeoutMs);

  // Control register queries. Where a firmware error (code 14) has a default answer it is
  // given in brackets; every other failure passes on.
  bool getControlFlag29();     // register 29 is not 0 [true]
  int getControlRegister30();  // [-1]
  int getControlRegister31();  // the model code [-1]
  int getControlRegister35();  // 255 is answered as 16 [16]
  // Register 22 is not 0; false on every KRX520Exception, a time-out included.
  bool getControlFlag22();

  // Sets the sensor up: the configuration word to control register 1, setting4 to register 14
  // and, only when control register 30 reads 1, setting5, setting1, setting6, setting7 and
  // setting3 to registers 24 to 28, each setting sign-extended. The writes before a failure
  // stay made.
  void initializeDevice(krx520_device_library::DeviceInitializationParameters parameters);

  // ---- Calls in flight and the object's end --------------------------------------------------

  // One call of the device interface, counted in while it lives, so that endCalls() knows when
  // no call is left inside the object.
  class CallInFlight {
   public:
    explicit CallInFlight(KRX520Device& device);
    ~CallInFlight();
    CallInFlight(const CallInFlight&) = delete;
    CallInFlight& operator=(const CallInFlight&) = delete;

   private:
    KRX520Device& device_;
  };
  // Ends the calls that other threads have inside the object and returns once none is left: a
  // transaction waiting for its reply ends with code 6, one still to send its request with code
  // 6 without sending it, a button wait with code 13 within a period of 200 ms (without setting
  // the shared event, which would wake every waiter of every object and process), a connect as
  // a disconnect stops it (code 2). Transactions, button waits and connects begun from then on
  // end the same way. Called by destroy() before it deletes the object; the polling thread and
  // the port are the destructor's.
  void endCalls();

 private:
  friend void pollLoop(KRX520Device* device);

  // A transaction after the firmware gate: answers the reply frame. `pageToWrite` goes to
  // writeBlock for the polling step to send; `pageRead` receives readBlock's bytes as the reply
  // is taken.
  krx520_device_library::Register exchange(CommunicationDirection direction,
                                           const krx520_device_library::Register& reg,
                                           int timeoutMs,
                                           const krx520_device_library::EEPROMBlock* pageToWrite,
                                           std::uint8_t* pageRead);
  void requireExtendedEEPROMAccess();
  // A request that did not go out whole expects no go-ahead and no reply.
  void forgetRequest();

  // The polling step; false when the line failed.
  bool pollStep();
  // Whether a whole frame waits on the line, after at most about one polling period.
  bool frameWaiting();
  krx520_device_library::Register readFrame();
  void keepLastMessage(const krx520_device_library::Register& frame);
  void signalButton(const krx520_device_library::Register& frame);
  void handOver(const krx520_device_library::Register& frame, const std::uint8_t* pageBytes,
                std::size_t pageSize);
  void receivePage(const krx520_device_library::Register& frame, std::size_t pageSize);
  bool takeGoAhead();
  void sendPage(std::size_t pageSize);
  bool readPageBytes(std::uint8_t* into, std::size_t count);
  // Once the polling thread is to stop: polling steps until the reply on its way is handed over,
  // for a short time at most.
  void takeReplyOnItsWay();
  void pollingEnded();

  // One connect attempt on `name`; false when it failed, leaving no thread and the port closed.
  bool tryPort(const std::string& name, int serialNumber);
  void abandonAttempt();
  void setPortName(const std::string& name);
  // Starts an attempt's polling thread unless the connect was asked to stop; false when it was.
  bool startAttemptPolling();
  bool connectStopped();
  // Ends the connect under way: connected on `port` unless it was asked to stop meanwhile, in
  // which case the attempt is abandoned; null when no port yielded a device. Answers whether the
  // object is connected.
  bool endConnect(const std::string* port);
  // Asks the connect under way, if any, to stop; connectionMutex held.
  void stopConnectUnderWay();

  // A button frame and when the polling thread received it.
  struct KeptButtonFrame {
    krx520_device_library::Register frame;
    std::chrono::steady_clock::time_point arrived;
  };
  // Takes the oldest frame of `button` that this object received and no wait took yet, when it
  // arrived before `end`; without a frame of the button, resets the event. False when none is
  // taken.
  bool takeButtonFrame(int button, std::chrono::steady_clock::time_point end,
                       KeptButtonFrame& taken);
  // One period of a gesture, which ends at `end`: true with a frame of `button` that arrived
  // before then, whether it was waiting or came within the period; false when none did.
  bool buttonFrameWithin(int button, std::chrono::steady_clock::time_point end,
                         KeptButtonFrame& taken);

  // Guards connectUnderWay and connectStopAsked. Held for the whole of a disconnect, and by a
  // connect while it starts or ends, or starts an attempt's polling thread, but never while a
  // transaction runs: a disconnect stops a connect instead of waiting behind the transaction the
  // connect waits for. Taken before responseMutex and firmwareMutex, never by the polling thread.
  std::mutex connectionMutex;
  // Signalled when a connect ends.
  std::condition_variable connectionCv;
  bool connectUnderWay = false;
  // The connect under way tries no further port and ends with code 2.
  bool connectStopAsked = false;
  // Guards responseReady, reply, lastMessage, readBlock, writeBlock, goAheadDue, replyOnItsWay,
  // buttonFrames, polling, pollingEnds and polledByCaller.
  std::mutex responseMutex;
  std::condition_variable responseCv;
  // A reply is handed over in `reply` and not taken yet.
  bool responseReady = false;
  krx520_device_library::Register reply;
  // Held for the whole of one transaction: one request in flight at a time.
  std::mutex transactionMutex;
  // Held by a transaction from its look at the port and the polling thread through its
  // request's write, and taken once by a polling thread that stops, before it drains: the look
  // and the write are one step that no stop comes between. Taken after transactionMutex, before
  // responseMutex; held across the port's write, so nothing that a write calls (the line's write
  // hook of a test included) may stop or join the polling thread.
  std::mutex sendMutex;
  // Held by the polling step while it reads from the port.
  std::mutex serialReadMutex;
  krx_platform::NamedEvent buttonEvent;
  std::thread pollThread;
  // The last frame received, of whatever module.
  krx520_device_library::Register lastMessage;
  krx520_device_library::EEPROMBlock readBlock{};
  krx520_device_library::EEPROMBlock writeBlock{};
  std::atomic<bool> stopPolling{false};
  // A polling thread runs and may still hand a reply over.
  bool polling = false;
  // Counts the polling threads that have ended.
  unsigned pollingEnds = 0;
  // The caller runs the polling steps (tests on an in-memory line).
  bool polledByCaller = false;
  // The last request is a page write whose go-ahead has not come yet: only then is a page frame
  // that is not a read a go-ahead to answer with the page; otherwise it is a confirmation come
  // late.
  bool goAheadDue = false;
  // The last request's reply has not come, and its transaction did not give up on it at its own
  // time-out: a polling thread that stops reads it first, so that it is not left on the line for
  // the next connection to take as the reply of its own first request.
  bool replyOnItsWay = false;
  // Button frames received and not yet taken by a wait of their button, oldest first, with the
  // times they came: the 64 latest, until the next connect.
  std::deque<KeptButtonFrame> buttonFrames;
  std::unique_ptr<SerialLink> serialPort;
  // The polling thread's own: bytes of a frame that were waiting after its last look, fewer than
  // a frame, and since when that many were (0 bytes when a frame or nothing was waiting).
  std::size_t partialFrameBytes = 0;
  std::chrono::steady_clock::time_point partialFrameSince{};
  // Guards the three below.
  std::mutex firmwareMutex;
  huemetry::Version firmwareVersion{};
  bool firmwareVersionKnown = false;
  // Counts the times the version was forgotten: a read begun before one is not kept.
  unsigned firmwareConnection = 0;
  mutable std::mutex portNameMutex;
  std::string portName;
  std::atomic<std::int32_t> eepromBlockSize{16};
  // Guards callsInFlight; the last call out signals callsLeft under it, so that the object may be
  // deleted as soon as endCalls() sees no call left.
  std::mutex callsMutex;
  std::condition_variable callsLeft;
  int callsInFlight = 0;
  // endCalls() has begun: set under responseMutex, so that a transaction's look at it before it
  // sends and its wait for the reply see it.
  std::atomic<bool> ending{false};
};

}  // namespace KRX520DeviceMain
