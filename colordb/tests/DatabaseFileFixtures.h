#pragma once
// Helpers of the database file and text import tests: whole-file reads and writes, and a
// writer of database file bytes that is independent of the library's (every field is laid down
// here from the file's published layout).

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "krx_testing/TemporaryFolder.h"
#include "krx_testing/huemetry/IlluminantObserverPairs.h"

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;
using krx_testing::pairOfSlot;
using krx_testing::TemporaryFolder;

inline Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::uint32_t u32At(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}
inline std::int32_t i32At(const Bytes& b, std::size_t at) {
  return static_cast<std::int32_t>(u32At(b, at));
}

// The texts of the error codes these tests meet.
constexpr const char* kInvalidParameter = "Not a valid parameter";         // 2
constexpr const char* kCannotOpen = "Can't open requested database file";  // 5
constexpr const char* kCannotSave = "Can't save database file";            // 8
constexpr const char* kInvalidFile = "Not a valid database file";          // 9
constexpr const char* kWrongPassword = "Wrong database password";          // 16
constexpr const char* kUnknown = "Unknown exception";                      // any other

// The library's fixed record mask, as the file format defines it for this kit.
constexpr std::uint32_t kRecordMask = 0x5C3A96E1;

// XORs every little-endian word from `from` to `to` with the record mask (it undoes itself).
inline void scramble(Bytes& b, std::size_t from, std::size_t to) {
  for (std::size_t at = from; at + 4 <= to; at += 4) {
    const std::uint32_t word = u32At(b, at) ^ kRecordMask;
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(word >> (8 * k));
  }
}

// Lays down a database file field by field.
class FileWriter {
 public:
  FileWriter& u8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  FileWriter& u16(std::uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  FileWriter& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  FileWriter& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  FileWriter& zeros(std::size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
  }
  // `text` without its zero, then zero bytes up to `field` (a text filling the field has none).
  FileWriter& field(const char* text, std::size_t field) {
    const std::size_t n = std::strlen(text);
    bytes_.insert(bytes_.end(), text, text + n);
    return zeros(field - n);
  }
  Bytes bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  Bytes bytes_;
};

struct HeadFields {
  std::uint32_t magic = 0x5A3B73DB;
  std::uint16_t flags = 0;
  std::uint16_t scale = 1000;
  std::uint16_t items = 0;
  std::uint8_t groups = 1;
  const char* password = "";
  std::uint32_t headMarker = 0x11FF11FF;
  std::vector<const char*> groupNames{"default group"};
  std::uint32_t blockMarker = 0x33AA33AA;
};

inline void writeHead(FileWriter& w, const HeadFields& h) {
  w.u32(h.magic).u16(h.flags).u16(h.scale).u16(h.items).u8(h.groups).field(h.password, 32);
  w.zeros(21).u32(h.headMarker);
  for (std::size_t i = 0; i < 16; ++i) w.field(i < h.groupNames.size() ? h.groupNames[i] : "", 32);
  w.u32(h.blockMarker);
}

struct RecordFields {
  std::int32_t xyz[16][3] = {};
  const char* name = "";
  std::uint8_t group = 0;
  const char* text = "";
  std::uint16_t year = 2024;
  std::uint8_t month = 1, day = 2, hour = 3, minute = 4, second = 5;
  std::int32_t value1 = 0, value2 = 0, value3 = 0;
  std::uint8_t rawFill = 0;
};

// One 564-byte record, unscrambled.
inline void writeRecord(FileWriter& w, const RecordFields& r) {
  for (const auto& slot : r.xyz) w.i32(slot[0]).i32(slot[1]).i32(slot[2]);
  w.field(r.name, 32).u8(r.group).field(r.text, 256);
  w.u16(r.year).u8(r.month).u8(r.day).u8(r.hour).u8(r.minute).u8(r.second);
  w.i32(r.value1).i32(r.value2).i32(r.value3);
  for (int i = 0; i < 64; ++i) w.u8(static_cast<std::uint8_t>(r.rawFill + i));
}

// A whole file: head, scrambled records, end marker.
inline Bytes databaseFile(const HeadFields& head, const std::vector<RecordFields>& records,
                          std::uint32_t endMarker = 0xFFFFFFFF) {
  FileWriter w;
  writeHead(w, head);
  for (const RecordFields& r : records) writeRecord(w, r);
  w.u32(endMarker);
  Bytes b = w.bytes();
  scramble(b, 584, b.size() - 4);
  return b;
}

}  // namespace fixtures
