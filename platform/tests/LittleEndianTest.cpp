// The little-endian writer and reader against byte sequences written out by hand: the least
// significant byte first, signed numbers in two's complement.

#include "platform/LittleEndian.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using krx_platform::LittleEndianReader;
using krx_platform::LittleEndianWriter;

namespace {

using Bytes = std::vector<unsigned char>;

// One number or run of bytes: how it is written, the bytes it takes, and a check that reading
// those bytes gives it back.
struct Case {
  const char* what;
  std::function<void(LittleEndianWriter&)> write;
  Bytes bytes;
  std::function<bool(LittleEndianReader&)> readsBack;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      {"u8",
       [](LittleEndianWriter& w) { w.u8(0xA5); },
       {0xA5},
       [](LittleEndianReader& r) { return r.u8() == 0xA5; }},
      {"u16",
       [](LittleEndianWriter& w) { w.u16(0x1234); },
       {0x34, 0x12},
       [](LittleEndianReader& r) { return r.u16() == 0x1234; }},
      {"u16 top bit",
       [](LittleEndianWriter& w) { w.u16(0xFF01); },
       {0x01, 0xFF},
       [](LittleEndianReader& r) { return r.u16() == 0xFF01; }},
      {"u32",
       [](LittleEndianWriter& w) { w.u32(0x5A3B73DB); },
       {0xDB, 0x73, 0x3B, 0x5A},
       [](LittleEndianReader& r) { return r.u32() == 0x5A3B73DB; }},
      {"u32 top bit",
       [](LittleEndianWriter& w) { w.u32(0x80000001); },
       {0x01, 0x00, 0x00, 0x80},
       [](LittleEndianReader& r) { return r.u32() == 0x80000001; }},
      {"i8 -2",
       [](LittleEndianWriter& w) { w.i8(-2); },
       {0xFE},
       [](LittleEndianReader& r) { return r.i8() == -2; }},
      {"i8 lowest",
       [](LittleEndianWriter& w) { w.i8(-128); },
       {0x80},
       [](LittleEndianReader& r) { return r.i8() == -128; }},
      {"i16 -2",
       [](LittleEndianWriter& w) { w.i16(-2); },
       {0xFE, 0xFF},
       [](LittleEndianReader& r) { return r.i16() == -2; }},
      {"i16 lowest",
       [](LittleEndianWriter& w) { w.i16(-32768); },
       {0x00, 0x80},
       [](LittleEndianReader& r) { return r.i16() == -32768; }},
      {"i16 400 (25 degrees in sixteenths)",
       [](LittleEndianWriter& w) { w.i16(400); },
       {0x90, 0x01},
       [](LittleEndianReader& r) { return r.i16() == 400; }},
      {"i32 -1",
       [](LittleEndianWriter& w) { w.i32(-1); },
       {0xFF, 0xFF, 0xFF, 0xFF},
       [](LittleEndianReader& r) { return r.i32() == -1; }},
      {"i32 lowest",
       [](LittleEndianWriter& w) { w.i32(std::numeric_limits<std::int32_t>::min()); },
       {0x00, 0x00, 0x00, 0x80},
       [](LittleEndianReader& r) { return r.i32() == std::numeric_limits<std::int32_t>::min(); }},
      {"i32 -1500 (scaled -1.5)",
       [](LittleEndianWriter& w) { w.i32(-1500); },
       {0x24, 0xFA, 0xFF, 0xFF},
       [](LittleEndianReader& r) { return r.i32() == -1500; }},
      {"bytes",
       [](LittleEndianWriter& w) { w.bytes("ab\0c", 4); },
       {'a', 'b', 0, 'c'},
       [](LittleEndianReader& r) { return std::memcmp(r.take(4), "ab\0c", 4) == 0; }},
      {"zeros",
       [](LittleEndianWriter& w) { w.zeros(3); },
       {0, 0, 0},
       [](LittleEndianReader& r) {
         const unsigned char* z = r.take(3);
         return z[0] == 0 && z[1] == 0 && z[2] == 0;
       }},
  };
  return table;
}

// A marker after the written bytes shows that a writer stops where its layout ends.
constexpr unsigned char kGuard = 0xCC;

}  // namespace

TEST(LittleEndian, EachWidthWritesItsBytesLowFirstAndReadsThemBack) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    Bytes buffer(c.bytes.size() + 1, kGuard);
    LittleEndianWriter writer(buffer.data());
    c.write(writer);
    EXPECT_EQ(c.bytes, Bytes(buffer.begin(), buffer.end() - 1));
    EXPECT_EQ(kGuard, buffer.back());

    LittleEndianReader reader(c.bytes.data());
    EXPECT_TRUE(c.readsBack(reader));
  }
}

// A layout of mixed fields, as a device frame lays them out: each field follows the one
// before it, and the reader's skip passes over bytes it does not need.
TEST(LittleEndian, FieldsFollowOneAnotherAndSkipPassesOverBytes) {
  const Bytes frame = {0x01, 0x02, 0x10, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12};
  Bytes written(frame.size());
  LittleEndianWriter writer(written.data());
  writer.u8(1);
  writer.u8(2);
  writer.u16(0x0010);
  writer.zeros(1);
  writer.u32(0x12345678);
  EXPECT_EQ(frame, written);

  LittleEndianReader reader(frame.data());
  EXPECT_EQ(1, reader.u8());
  reader.skip(1);
  EXPECT_EQ(0x0010, reader.u16());
  reader.skip(1);
  EXPECT_EQ(0x12345678u, reader.u32());
}
