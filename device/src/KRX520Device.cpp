#include "KRX520Device.h"

#include <chrono>
#include <cstring>

#include "KRX520DeviceModules.h"
#include "KRX520ErrorCodes.h"
#include "RegisterFrame.h"
#include "krx520_device_library/KRX520DeviceDataControl.h"
#include "krx520_device_library/KRX520Exception.h"

namespace KRX520DeviceMain {

using krx520_device_library::EEPROMBlock;
using krx520_device_library::Register;
using KRX520Exceptions::KRX520Exception;
namespace codes = KRX520Exceptions;

namespace {

const char kButtonEventName[] = "ButtonStateChanged";

constexpr unsigned kFirmwareVersionRegister = 8;
constexpr int kFirmwareVersionTimeoutMs = 1000;
constexpr unsigned kLastByteOfEveryFirmware = 255;
// Each page of a bulk EEPROM transfer: a page moves in a few milliseconds, so a page that has
// no answer in 5 s never will.
constexpr int kBulkPageTimeoutMs = 5000;
// Page addresses are multiples of 16 whatever the block size.
constexpr std::uint32_t kPageAlignment = 16;

// The page buffers hold 32 bytes; devices move pages of 16 or 32.
int checkedBlockSize(int blockSize) {
  if (blockSize != 16 && blockSize != 32) throw KRX520Exception(codes::GENERAL_FAILURE);
  return blockSize;
}

// `address` with its low 4 bits cleared, in two's complement as the wire sees it.
std::int32_t pageAddressOf(std::int32_t address) {
  const std::uint32_t bits = static_cast<std::uint32_t>(address) & ~(kPageAlignment - 1);
  return static_cast<std::int32_t>(bits);
}

// `address` + `offset` as the 16 low bits on the wire see it, without signed overflow.
std::int32_t addressPlus(std::int32_t address, std::uint32_t offset) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(address) + offset);
}

bool isWholePages(std::int32_t address, unsigned size, int blockSize) {
  return static_cast<std::uint32_t>(address) % kPageAlignment == 0 &&
         size % static_cast<unsigned>(blockSize) == 0;
}

// The value of a reply as the signed number the callers take it for.
int signedValue(std::uint32_t value) {
  return value <= 0x7FFFFFFFu ? static_cast<int>(value) : -static_cast<int>(~value) - 1;
}

}  // namespace

KRX520Device::KRX520Device() : KRX520Device(std::make_unique<SerialPortLink>()) {}

KRX520Device::KRX520Device(std::unique_ptr<SerialLink> port)
    : buttonEvent(kButtonEventName), serialPort(std::move(port)) {}

KRX520Device::~KRX520Device() {
  try {
    stopPollThread();
  } catch (...) {
    // Only a join from the polling thread itself fails; a joinable thread must not outlive
    // its object's destructor, which would end the program.
    if (pollThread.joinable()) pollThread.detach();
  }
  try {
    serialPort->close();
  } catch (...) {
    // The port is released by its own destructor whatever close reported.
  }
}

SerialLink& KRX520Device::port() { return *serialPort; }

// ---------------------------------------------------------------------------------------------
// Register transactions

int KRX520Device::transact(CommunicationDirection direction, Register reg, int timeoutMs) {
  // The firmware gate reads the version with a transaction of its own, before this one takes
  // any lock.
  if (reg.module == kEepromByteModule && reg.address > kLastByteOfEveryFirmware) {
    requireExtendedEEPROMAccess();
  }
  return signedValue(exchange(direction, reg, timeoutMs, nullptr, nullptr).value);
}

int KRX520Device::readRegister(Register reg, int timeoutMs) {
  return transact(DIRECTION_READ, reg, timeoutMs);
}

Register KRX520Device::exchange(CommunicationDirection direction, const Register& reg,
                                int timeoutMs, const EEPROMBlock* pageToWrite,
                                std::uint8_t* pageRead) {
  std::lock_guard<std::mutex> transaction(transactionMutex);
  // Held from the look at the port through the request's write: a polling thread that stops
  // takes it before it drains the replies on their way, and so before its port can close. The
  // port found open, the polling thread found running and the port written to are one
  // connection's, or the request is not sent at all.
  std::unique_lock<std::mutex> sending(sendMutex);
  if (!serialPort->isOpen()) throw KRX520Exception(codes::DEVICE_NOT_CONNECTED);
  unsigned pollingRun = 0;
  {
    std::lock_guard<std::mutex> response(responseMutex);
    // Without a polling thread that takes replies (inside a connect attempt before it starts,
    // inside a disconnect), the reply would stay on the line for the next connection to take as
    // its own.
    if (!(polling || polledByCaller) || stopPolling.load() || ending.load()) {
      throw KRX520Exception(codes::REQUEST_TIMEOUT);
    }
    pollingRun = pollingEnds;
    // A reply handed over while no transaction waited answers an earlier request: taken now,
    // it would pass for this request's reply.
    responseReady = false;
    // Only this request's go-ahead is awaited: one of an earlier page write that comes after
    // this request went out can't be answered in step any more, while taking it for one would
    // answer a late confirmation with page bytes that the device reads as requests. Set before
    // the request leaves: its go-ahead may be read before write() returns.
    goAheadDue = pageToWrite != nullptr;
    if (pageToWrite != nullptr) {
      writeBlock = *pageToWrite;
      writeBlock.address = pageAddressOf(writeBlock.address);
    }
    // Set before the request leaves: a polling thread stopped from now on reads the reply that
    // is on its way before it ends.
    replyOnItsWay = true;
  }

  const FrameBytes request = encodeRequest(direction, reg);
  bool sent = false;
  try {
    sent = serialPort->write(request.data(), request.size()) == request.size();
  } catch (...) {
    forgetRequest();
    throw;
  }
  if (!sent) {
    forgetRequest();
    throw KRX520Exception(codes::DATA_NOT_SENT);
  }
  sending.unlock();

  std::unique_lock<std::mutex> response(responseMutex);
  // No time to wait: whatever is handed over now is an earlier request's late reply.
  bool ended = false;
  if (timeoutMs > 0) {
    // The predicate is looked at once more when the time runs out, so a reply handed over at
    // that very moment is taken. Only the polling thread that was running when the request went
    // out can hand its reply over: once it has ended, the wait ends, even if a reconnect has
    // started another one before this thread looked.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    ended = responseCv.wait_until(response, deadline, [this, pollingRun] {
      return responseReady || !polling || pollingEnds != pollingRun || ending.load();
    });
  }
  // A reply that comes after the transaction's own time ran out is a late one, which no stop
  // waits for; one cut short by a stop or the object's end is still on its way.
  if (!ended || responseReady) replyOnItsWay = false;
  if (timeoutMs <= 0 || !responseReady) throw KRX520Exception(codes::REQUEST_TIMEOUT);
  responseReady = false;
  const Register answer = reply;
  if (pageRead != nullptr) std::memcpy(pageRead, readBlock.data, sizeof readBlock.data);
  response.unlock();

  if (answer.module != reg.module) throw KRX520Exception(codes::UNATTENDED_MODULE_RESPONSE);
  if (answer.status != 0) throw KRX520Exception(codes::FIRMWARE_ERROR);
  return answer;
}

void KRX520Device::forgetRequest() {
  std::lock_guard<std::mutex> response(responseMutex);
  goAheadDue = false;
  replyOnItsWay = false;
}

// ---------------------------------------------------------------------------------------------
// Firmware version

huemetry::Version KRX520Device::getFirmwareVersion() {
  unsigned connection = 0;
  {
    std::lock_guard<std::mutex> lock(firmwareMutex);
    if (firmwareVersionKnown) return firmwareVersion;
    connection = firmwareConnection;
  }
  // Two threads asking at once both read the register and store the same answer.
  const int word = readRegister(Register(kControlModule, kFirmwareVersionRegister, 0),
                                kFirmwareVersionTimeoutMs);
  const huemetry::Version version = KRX520DeviceDataControl::convertDataToFirmwareVersion(word);
  std::lock_guard<std::mutex> lock(firmwareMutex);
  // A version forgotten while its reply was on the way is the device's that was let go.
  if (connection == firmwareConnection) {
    firmwareVersion = version;
    firmwareVersionKnown = true;
  }
  return version;
}

void KRX520Device::forgetFirmwareVersion() {
  std::lock_guard<std::mutex> lock(firmwareMutex);
  firmwareVersionKnown = false;
  ++firmwareConnection;
}

bool KRX520Device::isExtendedEEPROMAccessSupported() {
  const huemetry::Version version = getFirmwareVersion();
  return version.major > 1 || (version.major == 1 && version.minor >= 2);
}

void KRX520Device::requireExtendedEEPROMAccess() {
  if (!isExtendedEEPROMAccessSupported()) {
    throw KRX520Exception(codes::FUNCTION_NOT_IMPLEMENTED);
  }
}

// ---------------------------------------------------------------------------------------------
// EEPROM pages

int KRX520Device::getEEPROMBlockSize() const { return eepromBlockSize.load(); }

void KRX520Device::setEEPROMBlockSize(int size) { eepromBlockSize.store(size); }

int KRX520Device::checkedEEPROMBlockSize() const {
  return checkedBlockSize(eepromBlockSize.load());
}

EEPROMBlock KRX520Device::readEEPROMBlock(int address, int timeoutMs) {
  // The firmware decides first in every page transfer: before 1.2 no page moves, whatever block
  // size register 40 gave (such a device may answer it with anything).
  requireExtendedEEPROMAccess();
  checkedBlockSize(eepromBlockSize.load());
  EEPROMBlock block{};
  block.address = pageAddressOf(address);
  // The polling step has moved the page's bytes into readBlock before it hands the reply over;
  // they are copied out as the reply is taken, together with what readBlock held past them.
  exchange(DIRECTION_READ, Register(kPageModule, static_cast<std::uint32_t>(block.address), 0),
           timeoutMs, nullptr, block.data);
  return block;
}

bool KRX520Device::writeEEPROMBlock(const EEPROMBlock* block, int timeoutMs) {
  if (block == nullptr) throw KRX520Exception(codes::NOT_A_VALID_PARAMETER);
  requireExtendedEEPROMAccess();
  checkedBlockSize(eepromBlockSize.load());
  const std::int32_t pageAddress = pageAddressOf(block->address);
  // The device answers with a go-ahead, the polling step sends writeBlock's bytes, and the
  // device's confirmation is this transaction's reply.
  const Register confirmation =
      exchange(DIRECTION_WRITE, Register(kPageModule, static_cast<std::uint32_t>(pageAddress), 0),
               timeoutMs, block, nullptr);
  return confirmation.value == 0;
}

bool KRX520Device::writeEEPROM(const unsigned char* data, unsigned size, int address) {
  requireExtendedEEPROMAccess();
  const int blockSize = checkedBlockSize(eepromBlockSize.load());
  if (!isWholePages(address, size, blockSize) || size == 0 || data == nullptr) return false;
  EEPROMBlock page{};
  for (unsigned offset = 0; offset < size; offset += static_cast<unsigned>(blockSize)) {
    page.address = addressPlus(address, offset);
    std::memcpy(page.data, data + offset, static_cast<std::size_t>(blockSize));
    if (!writeEEPROMBlock(&page, kBulkPageTimeoutMs)) return false;
  }
  return true;
}

void KRX520Device::readEEPROM(void* buffer, unsigned size, int address) {
  requireExtendedEEPROMAccess();
  const int blockSize = checkedBlockSize(eepromBlockSize.load());
  if (!isWholePages(address, size, blockSize) || (size > 0 && buffer == nullptr)) {
    throw KRX520Exception(codes::NOT_A_VALID_PARAMETER);
  }
  auto* out = static_cast<unsigned char*>(buffer);
  for (unsigned offset = 0; offset < size; offset += static_cast<unsigned>(blockSize)) {
    const EEPROMBlock page = readEEPROMBlock(addressPlus(address, offset), kBulkPageTimeoutMs);
    std::memcpy(out + offset, page.data, static_cast<std::size_t>(blockSize));
  }
}

// ---------------------------------------------------------------------------------------------
// Calls in flight and the object's end

KRX520Device::CallInFlight::CallInFlight(KRX520Device& device) : device_(device) {
  std::lock_guard<std::mutex> lock(device_.callsMutex);
  ++device_.callsInFlight;
}

KRX520Device::CallInFlight::~CallInFlight() {
  // Signalled under the lock: endCalls() can't see the count at zero, and the object be deleted,
  // before this call has let go of it.
  std::lock_guard<std::mutex> lock(device_.callsMutex);
  if (--device_.callsInFlight == 0) device_.callsLeft.notify_all();
}

void KRX520Device::endCalls() {
  {
    // The connect under way is asked to stop under the same hold of the connection lock that
    // raises the flag: a connect whose last transaction the flag ends (the block size, whose
    // failure a connect forgives) can then only end, under that lock, finding the stop asked.
    std::lock_guard<std::mutex> connection(connectionMutex);
    {
      std::lock_guard<std::mutex> lock(responseMutex);
      ending.store(true);
    }
    stopConnectUnderWay();
  }
  responseCv.notify_all();
  std::unique_lock<std::mutex> lock(callsMutex);
  callsLeft.wait(lock, [this] { return callsInFlight == 0; });
}

// ---------------------------------------------------------------------------------------------
// Status

int KRX520Device::getLastStatus() {
  std::lock_guard<std::mutex> lock(responseMutex);
  return lastMessage.status;
}

}  // namespace KRX520DeviceMain
