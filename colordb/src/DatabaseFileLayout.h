#pragma once
// The constants of the binary color database file: its magic, markers, sizes and field
// offsets, and the mask that scrambles the item records. Writer and reader share them.

#include <cstddef>
#include <cstdint>

namespace swatchbank {
namespace database_file {

constexpr std::uint32_t kMagic = 0x5A3B73DB;
constexpr std::uint32_t kHeadMarker = 0x11FF11FF;
constexpr std::uint32_t kBlockMarker = 0x33AA33AA;
constexpr std::uint32_t kEndMarker = 0xFFFFFFFF;

// Every word of the record block is XORed with this; nothing else in the file is scrambled.
constexpr std::uint32_t kRecordMask = 0x5C3A96E1;

// The colors are kept in thousandths; a reader divides by the scale the head names.
constexpr std::uint16_t kScale = 1000;
constexpr double kCoordinateScale = 1000.0;
// `value2` is kept in hundredths whatever the head's scale.
constexpr double kValue2Scale = 100.0;

constexpr std::uint16_t kFlagReadOnly = 0x0001;
constexpr std::uint16_t kFlagFlagged = 0x0002;

constexpr std::size_t kPasswordSize = 32;
constexpr std::size_t kReservedSize = 21;
constexpr std::size_t kGroupFields = 16;
constexpr std::size_t kGroupNameSize = 32;

// Head: magic, flags, scale, item count, group count, password, reserved, head marker,
// group names, block marker.
constexpr std::size_t kHeadMarkerOffset = 64;
constexpr std::size_t kGroupNamesOffset = 68;
constexpr std::size_t kBlockMarkerOffset = 580;
constexpr std::size_t kHeadSize = 584;
constexpr std::size_t kEndMarkerSize = 4;

// The item count is 16 bits wide and read back as a signed number.
constexpr std::size_t kMaxItems = 32767;

// One item record: 16 colors of three int32 in slot order, then the other fields.
constexpr std::size_t kColorSlots = 16;
constexpr std::size_t kRecordNameOffset = 192;
constexpr std::size_t kRecordNameSize = 32;
constexpr std::size_t kRecordGroupOffset = 224;
constexpr std::size_t kRecordTextOffset = 225;
constexpr std::size_t kRecordTextSize = 256;
constexpr std::size_t kRecordDateOffset = 481;
constexpr std::size_t kRecordValue1Offset = 488;
constexpr std::size_t kRecordValue2Offset = 492;
constexpr std::size_t kRecordValue3Offset = 496;
constexpr std::size_t kRecordRawDataOffset = 500;
constexpr std::size_t kRecordRawDataSize = 64;
constexpr std::size_t kRecordSize = 564;
static_assert(kRecordSize % 4 == 0, "the record block is scrambled in whole 32-bit words");
static_assert(kHeadSize == kBlockMarkerOffset + 4 &&
                  kBlockMarkerOffset == kGroupNamesOffset + kGroupFields * kGroupNameSize,
              "the head's fields follow each other without gaps");
static_assert(kRecordRawDataOffset + kRecordRawDataSize == kRecordSize,
              "rawData closes the record");

constexpr std::size_t fileSize(std::size_t items) {
  return kHeadSize + kRecordSize * items + kEndMarkerSize;
}

}  // namespace database_file
}  // namespace swatchbank
