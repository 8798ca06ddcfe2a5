#pragma once
// What the project file tests share: little-endian fixtures laid down byte by byte, the empty
// database file as the database library's file format defines it, a private $TMPDIR per test,
// the text of what an operation throws and a snapshot date-time that does not depend on the clock.

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <set>
#include <string>

#include "krx520_interface_project_lib/LogData.h"
#include "krx_testing/TemporaryFolder.h"
#include "swatchbank/ColorDatabaseFactory.h"
#include "swatchbank/ColorDatabaseInterface.h"

// Bytes of a fixture, little-endian, written without the code under test.
class Bytes {
 public:
  Bytes& u8(unsigned value) {
    bytes_.push_back(static_cast<char>(value & 0xFF));
    return *this;
  }
  Bytes& u32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) u8((value >> (8 * i)) & 0xFF);
    return *this;
  }
  Bytes& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
  Bytes& f64(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    u32(static_cast<std::uint32_t>(bits));
    return u32(static_cast<std::uint32_t>(bits >> 32));
  }
  Bytes& zeros(std::size_t count) {
    bytes_.append(count, '\0');
    return *this;
  }
  Bytes& text(const std::string& value, std::size_t field) {
    bytes_ += value;
    return zeros(field - value.size());
  }
  Bytes& raw(const std::string& value) {
    bytes_ += value;
    return *this;
  }
  // A color of the record format: X, Y, Z in thousandths, then the pair numbers.
  Bytes& color(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t illuminant,
               std::int32_t observer) {
    return i32(x).i32(y).i32(z).i32(illuminant).i32(observer);
  }
  std::size_t size() const { return bytes_.size(); }
  const std::string& str() const { return bytes_; }

 private:
  std::string bytes_;
};

// The database file of a new, empty database: 588 bytes, magic DB 73 3B 5A, flags 0, scale
// 1000, no items, one group named "default group", the three markers.
inline std::string emptyDatabaseFile() {
  Bytes b;
  b.u32(0x5A3B73DB).u8(0).u8(0).u8(0xE8).u8(0x03).u8(0).u8(0).u8(1);
  b.zeros(32 + 21).u32(0x11FF11FF).text("default group", 32).zeros(15 * 32);
  b.u32(0x33AA33AA).u32(0xFFFFFFFF);
  return b.str();
}

constexpr std::uint32_t kKitMajor = KIT_VERSION_MAJOR, kKitMinor = KIT_VERSION_MINOR,
                        kKitBuild = KIT_VERSION_BUILD, kKitRevision = KIT_VERSION_REVISION;

// A temporary folder that is also $TMPDIR while the test runs, so that the test can see every
// temporary file the library makes (and that none is left).
class PrivateTmpdir : public krx_testing::TemporaryFolder {
 public:
  PrivateTmpdir() {
    const char* old = getenv("TMPDIR");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("TMPDIR", path().c_str(), 1);
  }
  ~PrivateTmpdir() {
    if (hadOld_) {
      setenv("TMPDIR", old_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  // The names in the folder.
  std::set<std::string> entries() const {
    std::set<std::string> names;
    if (DIR* dir = opendir(path().c_str())) {
      while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
      }
      closedir(dir);
    }
    return names;
  }

 private:
  bool hadOld_ = false;
  std::string old_;
};

// The what() text of the exception `action` throws, or "" when it throws none.
template <typename Action>
std::string thrownText(Action&& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// A database of the real library holding `count` items named "<prefix> <i>".
inline swatchbank::ColorDatabaseInterface* databaseWithItems(const std::string& prefix,
                                                             unsigned count) {
  swatchbank::ColorDatabaseInterface* db = swatchbank::createColorDatabase();
  for (unsigned i = 0; i < count; ++i) {
    swatchbank::ColorDatabaseItem item;
    std::snprintf(item.name, sizeof item.name, "%s %u", prefix.c_str(), i);
    item.colorSpaces.spaces[8] = huemetry::ColorXYZ(i + 0.5, 2.0 * i, 3.0, {});
    db->addItem(item);
  }
  return db;
}

// Stamps the snapshot 2025/03/07 09:05:01, so that its texts and files do not depend on the clock.
inline void fixDateTime(krx520_interface_project_lib::LogData& d) {
  d.dateTime.tm_year = 2025;
  d.dateTime.tm_mon = 3;
  d.dateTime.tm_mday = 7;
  d.dateTime.tm_hour = 9;
  d.dateTime.tm_min = 5;
  d.dateTime.tm_sec = 1;
}
