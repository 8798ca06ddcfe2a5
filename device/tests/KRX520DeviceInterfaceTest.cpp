// The device interface as the library's clients reach it: the slot order of its 51 operations,
// the factory and the version under their plain names, and every operation through the interface
// against the emulated device (the request on the wire, the value read back).

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "krx520_device_library/KRX520DeviceLibrary.h"
#include "krx520_emulator/EmulatedDevice.h"
#include "krx_testing/VtableSlot.h"
#include "krx_testing/krx520_device_library/DeviceTestCommon.h"

namespace krx520_device_test {
namespace {

using krx520_device_library::EEPROMBlock;
using krx520_device_library::KRX520DeviceInterface;
using krx520_device_library::Register;
using krx520_emulator::EmulatedDevice;
using Frame = krx520_emulator::Frame;

// Wraps the shared helper so each table row reads alike; slots count from 0, and the first
// operation, destroy, is expected at 0.
template <typename Member>
std::ptrdiff_t slotOf(Member member) {
  return krx_testing::vtableSlotOf(member);
}

// Outside callers reach each operation by its position in the vtable: the order is fixed.
TEST(KRX520DeviceInterface, OperationsKeepTheirSlots) {
  using I = KRX520DeviceInterface;
  // Each row holds an operation's name, the slot the compiled interface gives it and the slot
  // clients were built against; the name is streamed with any mismatch.
  const struct {
    const char* operation;
    std::ptrdiff_t actual;
    std::ptrdiff_t expected;
  } slots[] = {
      {"destroy", slotOf(&I::destroy), 0},
      {"connectToPort", slotOf(&I::connectToPort), 1},
      {"connectBySerialNumber", slotOf(&I::connectBySerialNumber), 2},
      {"disconnect", slotOf(&I::disconnect), 3},
      {"isConnected", slotOf(&I::isConnected), 4},
      {"getPortName", slotOf(&I::getPortName), 5},
      {"initializeDevice", slotOf(&I::initializeDevice), 6},
      {"getSerialNumber", slotOf(&I::getSerialNumber), 7},
      {"getFirmwareVersion", slotOf(&I::getFirmwareVersion), 8},
      {"isExtendedEEPROMAccessSupported", slotOf(&I::isExtendedEEPROMAccessSupported), 9},
      {"getControlFlag29", slotOf(&I::getControlFlag29), 10},
      {"getControlRegister30", slotOf(&I::getControlRegister30), 11},
      {"getControlRegister31", slotOf(&I::getControlRegister31), 12},
      {"getControlRegister35", slotOf(&I::getControlRegister35), 13},
      {"writeControlRegister", slotOf(&I::writeControlRegister), 14},
      {"getControlRegister21Temperature", slotOf(&I::getControlRegister21Temperature), 15},
      {"getTemperature", slotOf(&I::getTemperature), 16},
      {"readCalibrationParameters", slotOf(&I::readCalibrationParameters), 17},
      {"writeCalibrationParameters", slotOf(&I::writeCalibrationParameters), 18},
      {"readTemperatureDriftParameters", slotOf(&I::readTemperatureDriftParameters), 19},
      {"writeTemperatureDriftParameters", slotOf(&I::writeTemperatureDriftParameters), 20},
      {"getTemperatureDriftScalingFactor", slotOf(&I::getTemperatureDriftScalingFactor), 21},
      {"writeTargetMeasures", slotOf(&I::writeTargetMeasures), 22},
      {"readTargetMeasures", slotOf(&I::readTargetMeasures), 23},
      {"setControlFlag22", slotOf(&I::setControlFlag22), 24},
      {"getControlFlag22", slotOf(&I::getControlFlag22), 25},
      {"writeModule193Color", slotOf(&I::writeModule193Color), 26},
      {"readModule193Color", slotOf(&I::readModule193Color), 27},
      {"readModule195Value", slotOf(&I::readModule195Value), 28},
      {"getControlRegister12", slotOf(&I::getControlRegister12), 29},
      {"clearControlRegister12", slotOf(&I::clearControlRegister12), 30},
      {"waitButtonEvent", slotOf(&I::waitButtonEvent), 31},
      {"setControlFlag4", slotOf(&I::setControlFlag4), 32},
      {"setTimeValue", slotOf(&I::setTimeValue), 33},
      {"getTimeValue", slotOf(&I::getTimeValue), 34},
      {"setControlRegister20", slotOf(&I::setControlRegister20), 35},
      {"getControlRegister20", slotOf(&I::getControlRegister20), 36},
      {"setControlRegister6", slotOf(&I::setControlRegister6), 37},
      {"readModule3Samples", slotOf(&I::readModule3Samples), 38},
      {"readModule5Samples", slotOf(&I::readModule5Samples), 39},
      {"readModule35Sample", slotOf(&I::readModule35Sample), 40},
      {"readModule51Sample", slotOf(&I::readModule51Sample), 41},
      {"readModule67Color", slotOf(&I::readModule67Color), 42},
      {"writeRegister", slotOf(&I::writeRegister), 43},
      {"readRegister", slotOf(&I::readRegister), 44},
      {"writeEEPROMBlock", slotOf(&I::writeEEPROMBlock), 45},
      {"readEEPROMBlock", slotOf(&I::readEEPROMBlock), 46},
      {"writeEEPROM", slotOf(&I::writeEEPROM), 47},
      {"readEEPROM", slotOf(&I::readEEPROM), 48},
      {"getEEPROMBlockSize", slotOf(&I::getEEPROMBlockSize), 49},
      {"getLastStatus", slotOf(&I::getLastStatus), 50},
  };
  // Checks that the table itself has 51 rows, so a row left out is noticed rather than silently
  // skipped.
  EXPECT_EQ(51u, sizeof slots / sizeof slots[0]);
  for (const auto& s : slots) EXPECT_EQ(s.expected, s.actual) << s.operation;
  // An interface with a data member, or with a second polymorphic base, would be larger than the
  // single vtable pointer compared here.
  EXPECT_EQ(sizeof(void*), sizeof(KRX520DeviceInterface)) << "no data beside the vtable";
}

// The version query is tested from a program that doesn't link the library
// (VersionFromAnotherProgram.cpp).
TEST(KRX520DeviceInterface, FactoryAndVersionAreExportedUnderPlainNamesTheImplementationNot) {
  // With RTLD_NOLOAD, dlopen only returns a handle to a library already in the process, here the
  // copy this program links, and loads no second one.
  void* lib = dlopen(KRX520_DEVICE_FILE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(nullptr, lib);
  using Factory = KRX520DeviceInterface* (*)();
  // dlsym looks names up among the library's exported symbols, so a non-null result shows the
  // factory is reachable under its unmangled name.
  auto factory = reinterpret_cast<Factory>(dlsym(lib, "createKRX520Device"));
  ASSERT_NE(nullptr, factory);
  EXPECT_NE(nullptr, dlsym(lib, "getKRX520DeviceLibraryVersion"));
  // This is the Itanium ABI mangled name of the adapter's vtable symbol; objects still reach their
  // operations through the interface's slots, so no client needs this name.
  EXPECT_EQ(nullptr, dlsym(lib, "_ZTVN21krx520_device_library19KRX520DeviceAdapterE"))
      << "the implementation's vtable is not visible by name";
  // An object made through the looked-up factory answers like one from a direct call: block size
  // 16, as in ANewObject.
  KRX520DeviceInterface* device = factory();
  EXPECT_EQ(16, device->getEEPROMBlockSize());
  device->destroy();
  // Drops the reference the NOLOAD dlopen added; the library stays loaded because the program
  // links it.
  dlclose(lib);
}

// Deleter for the unique_ptr below: factory objects are ended by their own destroy() operation,
// not by delete.
struct Destroy {
  void operator()(KRX520DeviceInterface* device) const { device->destroy(); }
};
// A device object that ends through destroy() when the test leaves.
using Device = std::unique_ptr<KRX520DeviceInterface, Destroy>;

Device newDevice() { return Device(krx520_device_library::createKRX520Device()); }

class Interface : public ::testing::Test {
 protected:
  Interface() { useOwnButtonEvent(); }

  // A new object connected to the emulator through the interface, as a client connects.
  void connect() {
    // The assignment destroys any earlier object before connectToPort runs, so a repeated
    // connect() in one test never has two objects on the emulator's port.
    device = newDevice();
    device->connectToPort(emulator.portName());
    // Connecting sends requests of its own (it reads the firmware version, see
    // ExtendedEEPROMAccessByFirmware); clearing them leaves the log to the operation under test.
    emulator.clearRequests();
  }

  // The one request the emulator took in since the last look.
  Frame onlyRequest() {
    // Copies the log, then clears it, so each call sees only the requests made since the previous
    // call or clearRequests().
    const auto log = emulator.requests();
    emulator.clearRequests();
    EXPECT_EQ(1u, log.size());
    // A wrong count has already failed the test above; returning the last frame, or an empty Frame
    // when nothing came, still lets the caller's field checks run and report.
    return log.empty() ? Frame{} : log.back().frame;
  }

  // Declared before device, so device is destroyed first and releases the port while the emulator
  // still serves it.
  EmulatedDevice emulator;
  Device device;
};

TEST_F(Interface, ANewObject) {
  const Device fresh = newDevice();
  EXPECT_EQ(16, fresh->getEEPROMBlockSize());
  EXPECT_EQ(0, fresh->getLastStatus());
  EXPECT_FALSE(fresh->isConnected());
  EXPECT_EQ("", fresh->getPortName());
  // Refused before anything could be sent, also when not connected.
  EXPECT_EQ(5, codeOf([&] { fresh->setTimeValue(256); }));
  EXPECT_EQ(3, codeOf([&] { fresh->setTimeValue(255); }));
  EXPECT_EQ(3, codeOf([&] { fresh->getSerialNumber(); }));
}

// Each operation that is one or a few transactions of its own: the frame it sends and what it
// answers.
TEST_F(Interface, ControlRegisters) {
  connect();
  // A row gives the call and the module, address and value its single write frame must carry; the
  // same value must then sit in the emulator's register.
  struct Write {
    const char* what;
    std::function<void()> operation;
    std::uint8_t module;
    std::uint16_t address;
    std::uint32_t value;
  };
  // Worked rows: 1000 is capped to 256; setControlFlag4 inverts, so 0 sends 1 and 7 sends 0; -5
  // goes out as its 32-bit two's complement 0xFFFFFFFB; writeRegister writes the register's own
  // value 42 to module 193 address 2 although the register is marked read.
  const Write writes[] = {
      {"setTimeValue(255)", [&] { device->setTimeValue(255); }, 1, 2, 255},
      {"setControlRegister6(1000) is capped", [&] { device->setControlRegister6(1000, 500); }, 1, 6,
       256},
      {"setControlRegister6(12)", [&] { device->setControlRegister6(12, 500); }, 1, 6, 12},
      {"setControlFlag4(0) writes 1", [&] { device->setControlFlag4(0); }, 1, 4, 1},
      {"setControlFlag4(7) writes 0", [&] { device->setControlFlag4(7); }, 1, 4, 0},
      {"setControlFlag22(true)", [&] { device->setControlFlag22(true); }, 1, 22, 1},
      {"setControlFlag22(false)", [&] { device->setControlFlag22(false); }, 1, 22, 0},
      {"setControlRegister20(-5)", [&] { device->setControlRegister20(-5); }, 1, 20, 0xFFFFFFFBu},
      {"clearControlRegister12", [&] { device->clearControlRegister12(); }, 1, 12, 0},
      {"writeControlRegister(77, 9)", [&] { device->writeControlRegister(77, 9); }, 1, 77, 9},
      {"writeRegister of a read-direction register",
       [&] { device->writeRegister(Register(DIRECTION_READ, 193, 2, 42), 1000); }, 193, 2, 42},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.what);
    // Register 12 starts each row at 99, so clearControlRegister12 only passes by really writing
    // 0; the log is then cleared so only the operation's own frame is counted.
    emulator.setRegister(1, 12, 99);
    emulator.clearRequests();
    w.operation();
    const Frame sent = onlyRequest();
    EXPECT_EQ(Frame::kWrite, sent.direction);
    EXPECT_EQ(w.module, sent.module);
    EXPECT_EQ(w.address, sent.address);
    EXPECT_EQ(w.value, sent.value);
    EXPECT_EQ(w.value, emulator.registerValue(w.module, w.address));
  }
  // The log is empty after the refusal: nothing goes on the wire for an out-of-range time.
  EXPECT_EQ(5, codeOf([&] { device->setTimeValue(256); }));
  EXPECT_TRUE(emulator.requests().empty());

  // stored is the raw 32-bit register content and answer is what the getter returns; each read
  // must be a single read frame to module 1 at that address.
  struct Read {
    const char* what;
    std::function<int()> operation;
    std::uint16_t address;
    std::uint32_t stored;
    int answer;
  };
  // 0xFFFFFFFB answers -5, so register 20 is read as signed; the serial number comes from register
  // 13.
  const Read reads[] = {
      {"getTimeValue", [&] { return device->getTimeValue(); }, 2, 17, 17},
      {"getControlRegister20", [&] { return device->getControlRegister20(); }, 20, 0xFFFFFFFBu, -5},
      {"getControlRegister12", [&] { return device->getControlRegister12(); }, 12, 6, 6},
      {"getSerialNumber", [&] { return device->getSerialNumber(); }, 13, 520001, 520001},
  };
  for (const Read& r : reads) {
    SCOPED_TRACE(r.what);
    emulator.setRegister(1, r.address, r.stored);
    emulator.clearRequests();
    EXPECT_EQ(r.answer, r.operation());
    const Frame sent = onlyRequest();
    EXPECT_EQ(Frame::kRead, sent.direction);
    EXPECT_EQ(1, sent.module);
    EXPECT_EQ(r.address, sent.address);
  }
  // Sends a read even for a register marked write and answers 42, the value the writeRegister row
  // left at module 193 address 2; the register's own value, 0, is not used.
  EXPECT_EQ(42, device->readRegister(Register(DIRECTION_WRITE, 193, 2, 0), 1000));
  EXPECT_EQ(Frame::kRead, onlyRequest().direction);
}

TEST_F(Interface, ReadsTheDeviceQueriesThroughTheDeviceObject) {
  connect();
  emulator.setRegister(1, 29, 0);
  emulator.setRegister(1, 30, 1);
  emulator.setRegister(1, 31, 0xA6);
  emulator.setRegister(1, 35, 255);
  emulator.setRegister(1, 22, 3);
  EXPECT_FALSE(device->getControlFlag29());
  EXPECT_EQ(1, device->getControlRegister30());
  EXPECT_EQ(0xA6, device->getControlRegister31());
  // A stored 255 answers 16, so this getter does not hand back the raw register content.
  EXPECT_EQ(16, device->getControlRegister35());
  // The stored 3 reads as true, just as the stored 0 of register 29 read as false above.
  EXPECT_TRUE(device->getControlFlag22());
  EXPECT_EQ(25.0, device->getTemperature());
  const huemetry::Version firmware = device->getFirmwareVersion();
  EXPECT_EQ(2u, firmware.major);
  EXPECT_EQ(0u, firmware.minor);
}

// Register 22's flag waits 5 s for its reply, register 6 the caller's time, the others 1 s.
TEST_F(Interface, TimeOuts) {
  connect();
  // 1.5 s is inside register 22's 5 s wait, so the late reply is taken and the call returns
  // normally.
  emulator.injectFault(krx520_emulator::Fault::lateReply(1500ms).on(1, 22));
  device->setControlFlag22(true);
  emulator.injectFault(krx520_emulator::Fault::lateReply(1500ms).on(1, 77));
  auto start = Clock::now();
  // The same lateness on register 77 is past the 1 s wait: code 6 ("Richiesta in timeout"), raised
  // no earlier than 1000 ms after the call.
  EXPECT_EQ(6, codeOf([&] { device->writeControlRegister(77, 1); }));
  EXPECT_GE(millisecondsSince(start), 1000);
  emulator.injectFault(krx520_emulator::Fault::lateReply(1500ms).on(1, 6));
  // The 5000 ms passed here outlasts the 1.5 s delay, so the write completes and 3 is stored.
  device->setControlRegister6(3, 5000);
  EXPECT_EQ(3u, emulator.registerValue(1, 6));
}

TEST_F(Interface, TemperatureOfRegister21) {
  connect();
  // Sixteenths of a degree as a signed 32-bit count.
  for (const auto& c : {std::pair<std::uint32_t, double>{400, 25.0},
                        {static_cast<std::uint32_t>(-16), -1.0},
                        {0x10000, 4096.0}}) {
    // 400 / 16 = 25.0; 0xFFFFFFF0 read as signed is -16, so -1.0; 65536 / 16 = 4096.0, so bits
    // above the low 16 count too.
    emulator.setRegister(1, 21, c.first);
    EXPECT_EQ(c.second, device->getControlRegister21Temperature()) << c.first;
  }
}

TEST_F(Interface, Modules193And195) {
  connect();
  // Halves round up, towards positive infinity.
  device->writeModule193Color(huemetry::ColorXYZ(
      0.125, -0.125, 1.5,
      huemetry::ColorIlluminantObserver(huemetry::ILLUMINANT_A, huemetry::OBSERVER_10_DEG)));
  // Components are sent in hundredths: 0.125 gives 12.5, rounded up to 13; -0.125 gives -12.5,
  // rounded up to -12; 1.5 gives 150.
  EXPECT_EQ(13u, emulator.registerValue(193, 0));
  EXPECT_EQ(static_cast<std::uint32_t>(-12), emulator.registerValue(193, 1));
  EXPECT_EQ(150u, emulator.registerValue(193, 2));
  EXPECT_EQ(3u, emulator.requests().size()) << "the pair is not sent";

  emulator.setRegister(193, 0, 12345);
  emulator.setRegister(193, 1, static_cast<std::uint32_t>(-50));
  emulator.setRegister(193, 2, 0);
  const huemetry::ColorXYZ read = device->readModule193Color();
  // 12345 / 100 in single precision, widened.
  EXPECT_EQ(123.44999694824219, read.X);
  EXPECT_EQ(-0.5, read.Y);
  EXPECT_EQ(0.0, read.Z);
  // The A / 10 degree written above is not kept: the color read back is labelled D65 / 2 degree.
  EXPECT_EQ(huemetry::ILLUMINANT_D65, read.illuminantObserver.illuminant);
  EXPECT_EQ(huemetry::OBSERVER_2_DEG, read.illuminantObserver.observer);

  emulator.setRegister(195, 0, 1500);
  // Thousandths: 1500 gives 1.5, and 0xFFFFFFFF read as signed, -1, gives -0.001 in single
  // precision.
  EXPECT_EQ(1.5f, device->readModule195Value());
  emulator.setRegister(195, 0, static_cast<std::uint32_t>(-1));
  EXPECT_EQ(-1.0f / 1000.0f, device->readModule195Value());
}

TEST_F(Interface, ExtendedEEPROMAccessByFirmware) {
  struct Case {
    unsigned major, minor, build;
    bool extended;
  };
  // 1.1 build 9 is refused and 1.2 build 0 allowed, so the threshold is 1.2 and the build number
  // doesn't count toward it; 0.9 is refused even though its minor is higher.
  for (const Case c :
       {Case{1, 1, 9, false}, Case{1, 2, 0, true}, Case{2, 0, 0, true}, Case{0, 9, 0, false}}) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    emulator.setFirmwareVersion(c.major, c.minor, c.build);
    connect();  // a new connection reads the version anew
    EXPECT_EQ(c.extended, device->isExtendedEEPROMAccessSupported());
    EXPECT_EQ(c.build, device->getFirmwareVersion().build);
  }
}

TEST_F(Interface, InitializeDeviceReadsOnlyTheLeadingSettings) {
  connect();
  emulator.setRegister(1, 30, 1);
  krx520_device_library::DeviceInitializationBlock block;
  // Every byte of the block is 0xC8 before the parameters are set, so anything taken from beyond
  // them would carry that value into the registers checked.
  std::memset(&block, 0xC8, sizeof block);
  block.parameters = {3, 5, 2, 1, -56, 4, 6, 1};
  device->initializeDevice(block);
  EXPECT_EQ(0x93B5u, emulator.registerValue(1, 1));
  EXPECT_EQ(static_cast<std::uint32_t>(-56), emulator.registerValue(1, 14));
  EXPECT_EQ(1u, emulator.registerValue(1, 27));
}

TEST_F(Interface, Measures) {
  connect();
  std::vector<EmulatedDevice::Sample> samples;
  for (int i = 0; i < 5; ++i) samples.push_back({1000 + i, 2000 + i, 3000 + i});
  emulator.setSamples(3, samples);
  const krx520_device_library::SampleBuffer buffer = device->readModule3Samples(1000);
  // Five samples were given, so count is 5 and the entry right after them holds 0.
  EXPECT_EQ(5, buffer.count);
  EXPECT_EQ(1004, buffer.samples[4].adc1);
  EXPECT_EQ(2004, buffer.samples[4].adc2);
  EXPECT_EQ(3004, buffer.samples[4].adc3);
  EXPECT_EQ(25.0, buffer.samples[4].temperature);
  EXPECT_EQ(0, buffer.samples[5].adc1);

  emulator.setSamples(5, {{7, 8, 9}});
  EXPECT_EQ(9, device->readModule5Samples(1000).samples[0].adc3);
  emulator.setSamples(35, {{11, 12, 13}, {1, 1, 1}});
  EXPECT_EQ(13, device->readModule35Sample(1000).adc3);
  emulator.setSamples(51, {{21, 22, 23}});
  EXPECT_EQ(22, device->readModule51Sample(1000).adc2);
  emulator.setSamples(67, {{12345, -50, 0}});
  const huemetry::ColorXYZ color = device->readModule67Color(1000);
  // Module 67 gives exactly 123.45 for 12345, where module 193 gave the widened single-precision
  // value of the same count.
  EXPECT_EQ(123.45, color.X);
  EXPECT_EQ(-0.5, color.Y);
  EXPECT_EQ(0.0, color.Z);
  EXPECT_EQ(huemetry::ILLUMINANT_D65, color.illuminantObserver.illuminant);
}

TEST_F(Interface, CalibrationDriftAndTargetMeasures) {
  connect();
  huemetry::TemperatureDriftParameters table;
  table.lut[2][1] = 0.5;
  device->writeTemperatureDriftParameters(table);
  EXPECT_EQ(0.5, device->readTemperatureDriftParameters().lut[2][1]);
  EXPECT_EQ(0.5, device->getTemperatureDriftScalingFactor(15.0).component1);

  huemetry::TargetMeasures set2(huemetry::ColorADC(1, 2, 3, 20.0),
                                huemetry::ColorADC(4, 5, 6, 30.0));
  device->writeTargetMeasures(set2);
  EXPECT_EQ(6, device->readTargetMeasures().white.adc3);

  huemetry::CalibrationParameters calibration;
  calibration.uniformityFactor = huemetry::ColorGeneric(1.25, 1.0, 0.75);
  device->writeCalibrationParameters(calibration);
  // The calibration read back also carries the drift table and target measures written by the
  // earlier calls, though the calibration written was default apart from uniformityFactor; set2
  // comes back as currentTargetMeasures.
  const huemetry::CalibrationParameters read = device->readCalibrationParameters();
  EXPECT_EQ(0.75, read.uniformityFactor.component3);
  EXPECT_EQ(0.5, read.temperatureDriftParameters.lut[2][1]);
  EXPECT_EQ(6, read.calibrationData.currentTargetMeasures.white.adc3);
}

TEST_F(Interface, EEPROMAccess) {
  connect();
  std::vector<std::uint8_t> bytes(48);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 5);
  // 48 bytes from 0x300 span three blocks of the 16-byte block size.
  EXPECT_TRUE(device->writeEEPROM(bytes.data(), 48, 0x300));
  std::vector<std::uint8_t> back(48);
  device->readEEPROM(back.data(), 48, 0x300);
  EXPECT_EQ(bytes, back);

  EEPROMBlock block{};
  block.address = 0x405;
  block.data[0] = 0xAB;
  EXPECT_TRUE(device->writeEEPROMBlock(&block, 1000));
  // A block address is taken down to its 16-byte boundary: 0x40F answers block 0x400, and the
  // write to 0x405 landed in block 0x400, byte 0.
  EXPECT_EQ(0x400, device->readEEPROMBlock(0x40F, 1000).address);
  EXPECT_EQ(0xAB, device->readEEPROMBlock(0x400, 1000).data[0]);

  // A status of -128 set for module 1 register 20 raises code 14 on the next read there and is
  // kept as the last status.
  emulator.setStatus(1, 20, static_cast<std::int8_t>(0x80));
  EXPECT_EQ(14, codeOf([&] { device->getControlRegister20(); }));
  EXPECT_EQ(-128, device->getLastStatus());
}

TEST_F(Interface, ButtonGesture) {
  connect();
  emulator.scheduleButton(1, 0, 30ms);
  emulator.scheduleButton(1, 1, 30ms);
  EXPECT_EQ(2, device->waitButtonEvent(1, 1000)) << "a click";
}

TEST_F(Interface, TwoObjectsAreIndependentAndDestroyClosesThePort) {
  EmulatedDevice second;
  second.setSerialNumber(520002);
  connect();
  Device other = newDevice();
  other->connectToPort(second.portName());
  EXPECT_EQ(520001, device->getSerialNumber());
  EXPECT_EQ(520002, other->getSerialNumber());
  EXPECT_EQ(second.portName(), other->getPortName());

  // Once destroyed, the object no longer holds its port: another object opens it.
  other.reset();
  // The remaining object still answers on its own port after the other is destroyed.
  EXPECT_EQ(520001, device->getSerialNumber());
  Device again = newDevice();
  again->connectToPort(second.portName());
  EXPECT_TRUE(again->isConnected());

  device->disconnect();
  EXPECT_FALSE(device->isConnected());
  again->disconnect();
}

}  // namespace
}  // namespace krx520_device_test
