#include "ColorDatabaseFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ColorDatabase.h"
#include "ColorDatabaseErrors.h"
#include "DatabaseFileLayout.h"
#include "platform/FileReplacement.h"
#include "platform/LittleEndian.h"

namespace swatchbank {

namespace layout = database_file;
using krx_platform::FileReplacementStatus;
using krx_platform::LittleEndianReader;
using krx_platform::LittleEndianWriter;

namespace {

huemetry::ColorIlluminantObserver pairOfSlot(std::size_t slot) {
  return huemetry::ColorIlluminantObserver(static_cast<huemetry::IlluminantType>(slot / 2),
                                           static_cast<huemetry::ObserverType>(slot % 2));
}

// Copies the zero-terminated text of a fixed field into `out` (a field of `size` bytes), cut
// to size - 1 characters when the field holds no terminating zero; the rest of `out` is zero.
void copyFieldText(char* out, const unsigned char* field, std::size_t size) {
  const void* zero = std::memchr(field, 0, size - 1);
  const std::size_t length =
      zero != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - field)
                      : size - 1;
  std::memcpy(out, field, length);
  std::memset(out + length, 0, size - length);
}

// Writes `text` with its terminating zero and zero bytes up to `size`; at most size - 1
// characters are taken.
void writeFieldText(LittleEndianWriter& out, const char* text, std::size_t size) {
  const std::size_t length = strnlen(text, size - 1);
  out.bytes(text, length);
  out.zeros(size - length);
}

// XORs every little-endian word of the block with the record mask (which undoes itself). The
// mask is laid out in the file's byte order once, so the loop is one XOR per word whatever
// the host's byte order, and the compiler can widen it.
void scrambleRecords(unsigned char* block, std::size_t size) {
  unsigned char maskBytes[4];
  LittleEndianWriter(maskBytes).u32(layout::kRecordMask);
  std::uint32_t mask;
  std::memcpy(&mask, maskBytes, sizeof mask);
  for (std::size_t at = 0; at + 4 <= size; at += 4) {
    std::uint32_t word;
    std::memcpy(&word, block + at, sizeof word);
    word ^= mask;
    std::memcpy(block + at, &word, sizeof word);
  }
}

// The scaled integer of a coordinate: thousandths truncated toward zero. False when the
// result does not fit 32 bits (not a number included).
bool coordinateInteger(double coordinate, std::int32_t& out) {
  const double scaled = coordinate * layout::kCoordinateScale;
  if (!(scaled > -2147483649.0 && scaled < 2147483648.0)) return false;
  out = static_cast<std::int32_t>(scaled);
  return true;
}

// value2 in hundredths, rounded half up: floor(value2 x 100 + 0.5), in double arithmetic.
bool value2Integer(double value2, std::int32_t& out) {
  const double rounded = std::floor(value2 * layout::kValue2Scale + 0.5);
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return false;
  out = static_cast<std::int32_t>(rounded);
  return true;
}

void writeHead(LittleEndianWriter& out, const ColorDatabase& database) {
  std::uint16_t flags = 0;
  if (database.isReadOnly()) flags |= layout::kFlagReadOnly;
  if (database.isFlagged()) flags |= layout::kFlagFlagged;
  const ColorDatabaseGroups& groups = database.groups();

  out.u32(layout::kMagic);
  out.u16(flags);
  out.u16(layout::kScale);
  out.u16(static_cast<std::uint16_t>(database.items().size()));
  out.u8(static_cast<std::uint8_t>(groups.count()));
  writeFieldText(out, database.password(), layout::kPasswordSize);
  out.zeros(layout::kReservedSize);
  out.u32(layout::kHeadMarker);
  for (unsigned group = 0; group < layout::kGroupFields; ++group) {
    if (group < groups.count()) {
      writeFieldText(out, groups.name(group), layout::kGroupNameSize);
    } else {
      out.zeros(layout::kGroupNameSize);
    }
  }
  out.u32(layout::kBlockMarker);
}

void writeRecord(LittleEndianWriter& out, const ColorDatabaseItem& item) {
  for (const huemetry::ColorXYZ& xyz : item.colorSpaces.spaces) {
    for (const double coordinate : {xyz.X, xyz.Y, xyz.Z}) {
      std::int32_t stored = 0;
      if (!coordinateInteger(coordinate, stored)) raise(ErrorCode::INVALID_PARAMETER);
      out.i32(stored);
    }
  }
  std::int32_t value2 = 0;
  if (!value2Integer(item.value2, value2)) raise(ErrorCode::INVALID_PARAMETER);

  out.bytes(item.name, layout::kRecordNameSize);
  out.u8(static_cast<std::uint8_t>(item.group));
  out.bytes(item.text, layout::kRecordTextSize);
  out.u16(static_cast<std::uint16_t>(item.date.year));
  for (const std::uint32_t part :
       {item.date.month, item.date.day, item.date.hour, item.date.minute, item.date.second}) {
    out.u8(static_cast<std::uint8_t>(part));
  }
  out.i32(item.value1);
  out.i32(value2);
  out.i32(item.value3);
  out.bytes(item.rawData, layout::kRecordRawDataSize);
}

// The values the head gives to the rest of the file.
struct Head {
  std::uint16_t flags;
  std::int16_t scale;
  std::int16_t items;
  std::int8_t groups;
  char password[layout::kPasswordSize];
};

Head readHead(const unsigned char* bytes) {
  LittleEndianReader in(bytes);
  if (in.u32() != layout::kMagic) raise(ErrorCode::INVALID_FILE);
  Head head{};
  head.flags = in.u16();
  head.scale = in.i16();
  head.items = in.i16();
  head.groups = in.i8();
  copyFieldText(head.password, in.take(layout::kPasswordSize), layout::kPasswordSize);
  in.skip(layout::kReservedSize);
  if (in.u32() != layout::kHeadMarker) raise(ErrorCode::INVALID_FILE);
  // Nothing that follows may rest on a count or scale the writer could not have written.
  // A negative group count names no group fields, so it is harmless and read as it is.
  if (head.items < 0 || head.groups > static_cast<int>(layout::kGroupFields) || head.scale <= 0) {
    raise(ErrorCode::INVALID_FILE);
  }
  return head;
}

// The pair of each slot, in slot order: every color read back carries its own slot's pair.
struct SlotPairs {
  huemetry::ColorIlluminantObserver pairs[layout::kColorSlots];
  SlotPairs() {
    for (std::size_t slot = 0; slot < layout::kColorSlots; ++slot) pairs[slot] = pairOfSlot(slot);
  }
};

void readRecord(const unsigned char* bytes, double scale, const SlotPairs& slots,
                ColorDatabaseItem& item) {
  LittleEndianReader in(bytes);
  for (std::size_t slot = 0; slot < layout::kColorSlots; ++slot) {
    huemetry::ColorXYZ& xyz = item.colorSpaces.spaces[slot];
    xyz.X = in.i32() / scale;
    xyz.Y = in.i32() / scale;
    xyz.Z = in.i32() / scale;
    xyz.illuminantObserver = slots.pairs[slot];
  }
  copyFieldText(item.name, in.take(layout::kRecordNameSize), layout::kRecordNameSize);
  item.group = in.u8();
  copyFieldText(item.text, in.take(layout::kRecordTextSize), layout::kRecordTextSize);
  // The year comes back as a signed 16-bit number, the other parts as signed 8-bit ones.
  item.date.year = static_cast<std::uint32_t>(static_cast<std::int32_t>(in.i16()));
  for (std::uint32_t* part :
       {&item.date.month, &item.date.day, &item.date.hour, &item.date.minute, &item.date.second}) {
    *part = static_cast<std::uint32_t>(static_cast<std::int32_t>(in.i8()));
  }
  item.value1 = in.i32();
  item.value2 = in.i32() / layout::kValue2Scale;
  item.value3 = in.i32();
  std::memcpy(item.rawData, in.take(layout::kRecordRawDataSize), layout::kRecordRawDataSize);
}

// Reads `count` scrambled records and the end marker, decoding the records into `items`. The
// block goes through a small buffer a few records at a time, so that neither memory nor time
// grows beyond the items themselves. A short block or a wrong end marker raises 9 and takes
// back every item appended here: the items count only once the whole block has been read.
void readRecords(std::FILE* file, std::size_t count, double scale,
                 std::vector<ColorDatabaseItem>& items) {
  constexpr std::size_t kRecordsPerRead = 512;
  std::vector<unsigned char> buffer(std::min(kRecordsPerRead, count) * layout::kRecordSize);
  const std::size_t first = items.size();
  auto refuse = [&items, first]() {
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(first), items.end());
    raise(ErrorCode::INVALID_FILE);
  };
  // One item made up front is copied for each record, which spares asking the clock for
  // every item's construction time that the record overwrites anyway.
  const ColorDatabaseItem blank;
  const SlotPairs slots;
  items.reserve(first + count);
  for (std::size_t done = 0; done < count;) {
    const std::size_t records = std::min(kRecordsPerRead, count - done);
    const std::size_t bytes = records * layout::kRecordSize;
    if (std::fread(buffer.data(), 1, bytes, file) != bytes) refuse();
    scrambleRecords(buffer.data(), bytes);
    for (std::size_t i = 0; i < records; ++i) {
      items.push_back(blank);
      readRecord(buffer.data() + i * layout::kRecordSize, scale, slots, items.back());
    }
    done += records;
  }
  unsigned char end[layout::kEndMarkerSize];
  if (std::fread(end, 1, sizeof end, file) != sizeof end ||
      LittleEndianReader(end).u32() != layout::kEndMarker) {
    refuse();
  }
}

// The extension is the text after the last '.' of the path.
enum class FileKind { Binary, Text, Unknown };

FileKind kindOf(const char* path) {
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr) return FileKind::Unknown;
  const char* extension = dot + 1;
  for (const char* binary : {"cdb", "CDB"}) {
    if (std::strcmp(extension, binary) == 0) return FileKind::Binary;
  }
  for (const char* text : {"csv", "CSV", "txt", "TXT"}) {
    if (std::strcmp(extension, text) == 0) return FileKind::Text;
  }
  return FileKind::Unknown;
}

}  // namespace

ColorDatabaseFile::ColorDatabaseFile(const char* path) {
  if (path == nullptr) raise(ErrorCode::NULL_POINTER);
  const std::size_t length = strnlen(path, kMaxPathLength + 1);
  if (length > kMaxPathLength) raise(ErrorCode::INVALID_PARAMETER);
  std::memcpy(path_, path, length + 1);
}

void ColorDatabaseFile::saveBinary(const ColorDatabase& database) const {
  const std::vector<ColorDatabaseItem>& items = database.items();
  if (items.size() > layout::kMaxItems) raise(ErrorCode::INVALID_PARAMETER);

  // The whole file is built in memory first, so that nothing is written for a database that
  // the file cannot hold.
  std::vector<unsigned char> bytes(layout::fileSize(items.size()));
  LittleEndianWriter out(bytes.data());
  writeHead(out, database);
  for (const ColorDatabaseItem& item : items) writeRecord(out, item);
  out.u32(layout::kEndMarker);
  scrambleRecords(bytes.data() + layout::kHeadSize, layout::kRecordSize * items.size());

  switch (krx_platform::replaceFileContents(path_, bytes.data(), bytes.size())) {
    case FileReplacementStatus::Ok:
      return;
    case FileReplacementStatus::CannotOpen:
      raise(ErrorCode::CANNOT_OPEN_FILE);
    case FileReplacementStatus::WriteFailed:
      raise(ErrorCode::CANNOT_SAVE_FILE);
    case FileReplacementStatus::CloseFailed:
      raise(ErrorCode::CANNOT_CLOSE_FILE);
  }
}

void ColorDatabaseFile::loadBinary(ColorDatabase& database) const {
  readFile("rb", [&database](std::FILE* file) {
    unsigned char headBytes[layout::kHeadSize];
    if (std::fread(headBytes, 1, sizeof headBytes, file) != sizeof headBytes) {
      raise(ErrorCode::INVALID_FILE);
    }
    const Head head = readHead(headBytes);

    for (int group = 1; group < head.groups; ++group) {
      char name[layout::kGroupNameSize];
      copyFieldText(name, headBytes + layout::kGroupNamesOffset + group * layout::kGroupNameSize,
                    layout::kGroupNameSize);
      database.groups().add(name);
    }
    if (LittleEndianReader(headBytes + layout::kBlockMarkerOffset).u32() != layout::kBlockMarker) {
      raise(ErrorCode::INVALID_FILE);
    }

    const std::size_t count = static_cast<std::size_t>(head.items);
    if (krx_platform::fewerBytesLeftThan(file,
                                         layout::kRecordSize * count + layout::kEndMarkerSize)) {
      raise(ErrorCode::INVALID_FILE);
    }
    readRecords(file, count, head.scale, database.items());
    database.setLocked((head.flags & layout::kFlagReadOnly) != 0);
    database.setFlag((head.flags & layout::kFlagFlagged) != 0);
    database.storePassword(head.password);
  });
}

void saveColorDatabaseFile(const ColorDatabase& database, const char* path) {
  ColorDatabaseFile(path).saveBinary(database);
}

void loadColorDatabaseFile(ColorDatabase& database, const char* path) {
  const ColorDatabaseFile file(path);
  database.unlockForReplacement();
  database.empty();
  switch (kindOf(path)) {
    case FileKind::Binary:
      file.loadBinary(database);
      return;
    case FileKind::Text:
      file.loadText(database);
      return;
    case FileKind::Unknown:
      raise(ErrorCode::INVALID_FILE);
  }
}

}  // namespace swatchbank
