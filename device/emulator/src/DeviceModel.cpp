/*
 * Keeps the device's state as a map from module number to an array of words, plus a byte EEPROM,
 * and answers one request frame at a time. answer checks these in order: the direction, the page
 * module, whether the register exists under the current firmware version, any status forced by
 * setStatus, and line writability. It then reads or writes one word or EEPROM byte. Page-module
 * requests go to pageAnswer, and page writes end in confirmPage once their bytes are in. The set
 * and read methods below serve the test side and ignore writability and firmware rules.
 */
#include "DeviceModel.h"

#include <algorithm>
#include <stdexcept>

namespace krx520_emulator {
namespace {

constexpr unsigned kControlRegisterCount = 256;
// Three words per sample index, one per channel, in both layouts that setSample writes.
constexpr unsigned kSampleBufferSize = 3 * kSampleCapacity;
constexpr std::uint32_t kCalibrationScale = 1000000;
constexpr unsigned kDefaultPageSize = 16;
constexpr std::uint32_t kDefaultSerialNumber = 520001;
// The constructor sets every EEPROM byte to this value.
constexpr std::uint8_t kErasedByte = 0xFF;

// Control registers that the device fills itself and the line cannot write.
bool isReadOnlyControlRegister(unsigned address) {
  switch (address) {
    case kTemperatureWordRegister:
    case kFirmwareVersionRegister:
    case kIdentificationRegister:
    case kSampleCountRegister:
    case kSerialNumberRegister:
    case kTemperatureCountRegister:
    case kPageSizeRegister:
      return true;
    default:
      return false;
  }
}

// These modules keep each channel in its own block of the buffer; setSample gives the offsets.
bool isChannelMajorSampleModule(unsigned module) { return module == 3 || module == 5; }
// These modules keep the three channels of one sample in consecutive words.
bool isInterleavedSampleModule(unsigned module) {
  return module == 35 || module == 51 || module == 67;
}

// Version word: major in bits 0-7, minor 8-15, build 16-23, revision 24-31.
std::uint32_t versionWord(unsigned majorNumber, unsigned minorNumber, unsigned build,
                          unsigned revision) {
  return (majorNumber & 0xFFu) | (minorNumber & 0xFFu) << 8 | (build & 0xFFu) << 16 |
         (revision & 0xFFu) << 24;
}

}  // namespace

DeviceModel::DeviceModel() {
  // The control module is writable as a whole; its read-only registers come from
  // isReadOnlyControlRegister instead.
  spaces_[kControlModule] = {std::vector<std::uint32_t>(kControlRegisterCount, 0), true};
  // Sample buffers cannot be written from the line and are filled only through setSample or
  // setRegister.
  for (unsigned module : {3u, 5u, 35u, 51u, 67u})
    spaces_[module] = {std::vector<std::uint32_t>(kSampleBufferSize, 0), false};
  // Pairs of module number and word count; all of these can be written from the line.
  const std::pair<unsigned, unsigned> calibrationModules[] = {
      {7, 30}, {9, 3}, {11, 3}, {13, 3}, {15, 1}, {17, 1}, {19, 3}, {21, 3}, {23, 1}, {25, 3}};
  for (const auto& [module, size] : calibrationModules)
    spaces_[module] = {std::vector<std::uint32_t>(size, 0), true};
  spaces_[kTemperatureModule] = {std::vector<std::uint32_t>(1, 0), false};
  spaces_[193] = {std::vector<std::uint32_t>(3, 0), true};
  spaces_[195] = {std::vector<std::uint32_t>(1, 0), false};
  eeprom_.fill(kErasedByte);

  // Of all the calibration words, only word 0 of module 23 starts nonzero.
  cell(23, 0) = kCalibrationScale;
  cell(kControlModule, kIdentificationRegister) = kIdentificationValue;
  cell(kControlModule, kSerialNumberRegister) = kDefaultSerialNumber;
  cell(kControlModule, kPageSizeRegister) = kDefaultPageSize;
  // Starting at 2.0 means the temperature module exists and the control-module temperature word is
  // hidden, as exists decides.
  setFirmwareVersion(2, 0, 0, 0);
  // 25 °C is 400 sixteenths.
  setTemperatureSixteenths(25 * 16);
}

// Only major and minor are compared; build and revision are ignored. For a word of 0x00000102
// (1.2), the call (1, 2) gives true and (2, 0) gives false.
bool DeviceModel::firmwareAtLeast(unsigned majorNumber, unsigned minorNumber) const {
  const std::uint32_t word = cell(kControlModule, kFirmwareVersionRegister);
  const unsigned haveMajor = word & 0xFF;
  const unsigned haveMinor = (word >> 8) & 0xFF;
  return haveMajor > majorNumber || (haveMajor == majorNumber && haveMinor >= minorNumber);
}

bool DeviceModel::exists(unsigned module, unsigned address) const {
  // EEPROM bytes up to 255 answer on any firmware; higher ones need 1.2 or later, and nothing at
  // or past kEepromSize exists.
  if (module == kEepromByteModule)
    return address < kEepromSize && (address <= 255 || firmwareAtLeast(1, 2));
  // From 2.0 the temperature module replaces the control-module temperature word; before 2.0 only
  // the word exists.
  if (module == kTemperatureModule && !firmwareAtLeast(2, 0)) return false;
  if (module == kControlModule && address == kTemperatureWordRegister && firmwareAtLeast(2, 0))
    return false;
  // The page module has no space here, which is why answer handles it before calling exists.
  const auto space = spaces_.find(module);
  return space != spaces_.end() && address < space->second.values.size();
}

bool DeviceModel::writableFromLine(unsigned module, unsigned address) const {
  if (module == kEepromByteModule) return true;
  if (module == kControlModule) return !isReadOnlyControlRegister(address);
  // at() relies on exists having already found the module.
  return spaces_.at(module).writable;
}

bool DeviceModel::pageFits(unsigned address) const {
  // The page must end within the EEPROM, so the last page that fits starts at kEepromSize -
  // pageSize().
  return firmwareAtLeast(1, 2) && address + pageSize() <= kEepromSize;
}

std::int8_t DeviceModel::demandedStatus(unsigned module, unsigned address) const {
  const auto found = statuses_.find({module, address});
  // Zero means nothing is forced, since setStatus erases an entry instead of storing 0.
  return found == statuses_.end() ? 0 : found->second;
}

std::uint32_t& DeviceModel::cell(unsigned module, unsigned address) {
  // at() throws std::out_of_range for an unknown module or address; callers on the line path check
  // exists first.
  return spaces_.at(module).values.at(address);
}

std::uint32_t DeviceModel::cell(unsigned module, unsigned address) const {
  return spaces_.at(module).values.at(address);
}

unsigned DeviceModel::pageSize() const {
  // The clamp keeps the byte ranges in pageAnswer and confirmPage inside the EEPROM even when
  // setRegister stored a larger size.
  return std::min<std::uint32_t>(cell(kControlModule, kPageSizeRegister), kEepromSize);
}

DeviceModel::Answer DeviceModel::answer(const Frame& request) {
  Answer result;
  // The reply echoes the request's direction, module and address, with status and value cleared.
  result.reply = request;
  result.reply.status = 0;
  result.reply.value = 0;
  if (request.direction != Frame::kRead && request.direction != Frame::kWrite) {
    result.reply.status = kStatusBadDirection;
    return result;
  }
  if (request.module == kPageModule) return pageAnswer(request);

  const bool isWrite = request.direction == Frame::kWrite;
  // The order decides which error wins: an unknown register beats a forced status, which beats
  // read-only. So a status set on a register that the firmware hides never shows.
  if (!exists(request.module, request.address)) {
    result.reply.status = kStatusUnknownRegister;
  } else if (const std::int8_t demanded = demandedStatus(request.module, request.address)) {
    result.reply.status = demanded;
  } else if (isWrite && !writableFromLine(request.module, request.address)) {
    result.reply.status = kStatusReadOnly;
  } else if (request.module == kEepromByteModule) {
    // Only the low byte is stored, so writing 0x1234 stores 0x34 and the reply echoes 0x34.
    if (isWrite) eeprom_[request.address] = static_cast<std::uint8_t>(request.value & 0xFF);
    result.reply.value = eeprom_[request.address];
  } else {
    std::uint32_t& value = cell(request.module, request.address);
    // The reply carries the value held after the write, so a write echoes what it stored.
    if (isWrite) value = request.value;
    result.reply.value = value;
  }
  return result;
}

DeviceModel::Answer DeviceModel::pageAnswer(const Frame& request) {
  Answer result;
  result.reply = request;
  result.reply.status = 0;
  result.reply.value = 0;
  // answer has already rejected other directions, so only page writes arrive here.
  if (request.direction != Frame::kRead) {
    // The go-ahead: whether the page is kept is told by the confirmation.
    result.takesPage = true;
    return result;
  }
  const unsigned size = pageSize();
  std::int8_t status = demandedStatus(kPageModule, request.address);
  // A forced status takes priority over the fit check.
  if (status == 0 && !pageFits(request.address)) status = kStatusUnknownRegister;
  result.reply.status = status;
  // The host gets pageSize() bytes after every page-read reply, zeros on error, so the byte count
  // on the line does not depend on the outcome.
  if (status == 0)
    result.pageBytes.assign(eeprom_.begin() + request.address,
                            eeprom_.begin() + request.address + size);
  else
    result.pageBytes.assign(size, 0);
  return result;
}

Frame DeviceModel::confirmPage(const Frame& request, const std::vector<std::uint8_t>& bytes) {
  Frame confirmation = request;
  // The page-read checks are repeated here. A page write that does not fit still gets its
  // go-ahead, and its error only comes in this confirmation, with no bytes stored.
  confirmation.status = demandedStatus(kPageModule, request.address);
  confirmation.value = 0;
  if (confirmation.status == 0 && !pageFits(request.address))
    confirmation.status = kStatusUnknownRegister;
  if (confirmation.status == 0)
    std::copy(bytes.begin(), bytes.end(), eeprom_.begin() + request.address);
  return confirmation;
}

void DeviceModel::setFirmwareVersion(unsigned majorNumber, unsigned minorNumber, unsigned build,
                                     unsigned revision) {
  cell(kControlModule, kFirmwareVersionRegister) =
      versionWord(majorNumber, minorNumber, build, revision);
}

void DeviceModel::setTemperatureSixteenths(std::int32_t sixteenths) {
  // Negative values wrap as two's complement. For example, -1 becomes 0xFFFFFFFF, and shifting and
  // masking give 0xFFF8; 400 gives 0x0C80.
  const auto count = static_cast<std::uint32_t>(sixteenths);
  // Temperature data word: the two's complement count of sixteenths in bits 3-15.
  cell(kControlModule, kTemperatureWordRegister) = (count << 3) & 0xFFFFu;
  // The full count also goes to the count register and to the temperature module, so both firmware
  // views agree.
  cell(kControlModule, kTemperatureCountRegister) = count;
  cell(kTemperatureModule, 0) = count;
}

bool DeviceModel::isSampleModule(unsigned module) {
  return isChannelMajorSampleModule(module) || isInterleavedSampleModule(module);
}

void DeviceModel::setSample(unsigned module, unsigned index, std::int32_t channel1,
                            std::int32_t channel2, std::int32_t channel3) {
  // The index is checked here because cell's at() only bounds the whole three-channel buffer.
  if (index >= kSampleCapacity) throw std::out_of_range("sample index beyond the buffer");
  if (isChannelMajorSampleModule(module)) {
    // Channel-major layout: channel1 at index, channel3 at 256 + index, channel2 at 512 + index.
    cell(module, index) = static_cast<std::uint32_t>(channel1);
    cell(module, 256 + index) = static_cast<std::uint32_t>(channel3);
    cell(module, 512 + index) = static_cast<std::uint32_t>(channel2);
  } else if (isInterleavedSampleModule(module)) {
    // Interleaved layout, in channel order: index 2 fills words 6, 7 and 8.
    cell(module, 3 * index) = static_cast<std::uint32_t>(channel1);
    cell(module, 3 * index + 1) = static_cast<std::uint32_t>(channel2);
    cell(module, 3 * index + 2) = static_cast<std::uint32_t>(channel3);
  } else {
    throw std::out_of_range("not a sample module");
  }
}

void DeviceModel::setRegister(unsigned module, unsigned address, std::uint32_t value) {
  if (module == kEepromByteModule) {
    // EEPROM writes go through setEeprom for its bounds check and keep only the low byte.
    setEeprom(address, {static_cast<std::uint8_t>(value & 0xFF)});
    return;
  }
  const auto space = spaces_.find(module);
  // Unlike answer, this ignores writability, forced statuses and the firmware rules.
  if (space == spaces_.end() || address >= space->second.values.size())
    throw std::out_of_range("no such register in the device");
  space->second.values[address] = value;
}

std::uint32_t DeviceModel::registerValue(unsigned module, unsigned address) const {
  if (module == kEepromByteModule) return eeprom(address, 1).front();
  const auto space = spaces_.find(module);
  if (space == spaces_.end() || address >= space->second.values.size())
    throw std::out_of_range("no such register in the device");
  return space->second.values[address];
}

void DeviceModel::setEeprom(unsigned address, const std::vector<std::uint8_t>& bytes) {
  // The address is checked first so that kEepromSize - address cannot wrap. A range ending exactly
  // at the end passes, as does an empty one starting at kEepromSize.
  if (address > kEepromSize || bytes.size() > kEepromSize - address)
    throw std::out_of_range("bytes beyond the EEPROM");
  std::copy(bytes.begin(), bytes.end(), eeprom_.begin() + address);
}

std::vector<std::uint8_t> DeviceModel::eeprom(unsigned address, unsigned count) const {
  if (address > kEepromSize || count > kEepromSize - address)
    throw std::out_of_range("bytes beyond the EEPROM");
  return std::vector<std::uint8_t>(eeprom_.begin() + address, eeprom_.begin() + address + count);
}

void DeviceModel::setStatus(unsigned module, unsigned address, std::int8_t status) {
  // Erasing rather than storing 0 keeps demandedStatus's "not found" meaning that the register
  // answers normally.
  if (status == 0)
    statuses_.erase({module, address});
  else
    statuses_[{module, address}] = status;
}

}  // namespace krx520_emulator
