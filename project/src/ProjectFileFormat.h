#pragma once
// What the binary snapshot and the project file share: the magic number, the record codes,
// scaled reals, and exact reads that tell a value cut by the end of the file.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>

#include "krx520_interface_project_lib/LogData.h"

namespace krx520_interface_project_lib {

constexpr std::uint32_t kProjectMagic = 0x5A3B7391;
constexpr std::size_t kHeaderSize = 4 + 16;  // the magic, then the writer's four version numbers

// Reals are stored in thousandths, halves rounded upward: floor(value * 1000 + 0.5). A value
// beyond the signed 32-bit range is stored saturated (2147483.647 at the high end, -2147483.648
// at the low end) and NaN as 0, so that no display value can stop a project from being saved.
inline std::int32_t toThousandths(double value) {
  const double scaled = std::floor(value * 1000.0 + 0.5);
  if (std::isnan(scaled)) return 0;
  if (scaled >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (scaled <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(scaled);
}

inline double fromThousandths(std::int32_t value) { return value / 1000.0; }

// The code byte of a key: the index itself for 0 to 41, then 0xA0, 0xB0, 0xB1, 0xB2, 0xB3.
inline std::uint8_t codeOfIndex(LogDataIndex index) {
  static constexpr std::uint8_t kHighCodes[] = {0xA0, 0xB0, 0xB1, 0xB2, 0xB3};
  return index < REFERENCE_DATABASE ? static_cast<std::uint8_t>(index)
                                    : kHighCodes[index - REFERENCE_DATABASE];
}

// The key of a code byte; false for a code outside the table.
inline bool indexOfCode(std::uint8_t code, LogDataIndex& index) {
  if (code <= COLOR_CHECK_GRAPH_RANGE) {
    index = static_cast<LogDataIndex>(code);
    return true;
  }
  static constexpr std::uint8_t kHighCodes[] = {0xA0, 0xB0, 0xB1, 0xB2, 0xB3};
  for (unsigned i = 0; i < sizeof kHighCodes; ++i) {
    if (code == kHighCodes[i]) {
      index = static_cast<LogDataIndex>(REFERENCE_DATABASE + i);
      return true;
    }
  }
  return false;
}

// Reads exactly `size` bytes; false when the file ends (or fails) first.
inline bool readExactly(std::FILE* file, void* buffer, std::size_t size) {
  return std::fread(buffer, 1, size, file) == size;
}

// The pair of slot 0 to 15: illuminant outer, observer inner.
inline huemetry::ColorIlluminantObserver pairOfSlot(unsigned slot) {
  return huemetry::ColorIlluminantObserver(static_cast<huemetry::IlluminantType>(slot / 2),
                                           static_cast<huemetry::ObserverType>(slot % 2));
}

// A character field read from a file: the text up to its first zero, at most `keep`
// characters, the rest of the field zero.
inline void takeTextField(char* field, std::size_t fieldSize, const unsigned char* bytes,
                          std::size_t keep) {
  std::size_t length = 0;
  while (length < keep && bytes[length] != 0) ++length;
  for (std::size_t i = 0; i < fieldSize; ++i) {
    field[i] = i < length ? static_cast<char>(bytes[i]) : '\0';
  }
}

class PrivateTemporaryFolder;

// Where the bytes of an embedded database that has been read lie, so that another database can
// be loaded from them again: their place in the project file on disk, or the temporary copy
// they were loaded from, which lives as long as this object.
class EmbeddedDatabaseBytes {
 public:
  EmbeddedDatabaseBytes();
  ~EmbeddedDatabaseBytes();
  EmbeddedDatabaseBytes(const EmbeddedDatabaseBytes&) = delete;
  EmbeddedDatabaseBytes& operator=(const EmbeddedDatabaseBytes&) = delete;

  // Loads `database` from the bytes, as readEmbeddedDatabase did; the project file's position
  // stays where it was.
  void loadInto(swatchbank::ColorDatabaseInterface* database) const;

 private:
  friend void readEmbeddedDatabase(swatchbank::ColorDatabaseInterface*, std::FILE*, std::uint32_t,
                                   EmbeddedDatabaseBytes*);
  std::FILE* file_ = nullptr;
  long offset_ = 0;
  std::uint32_t size_ = 0;
  std::unique_ptr<PrivateTemporaryFolder> copy_;
};

// Reads one embedded database whose byte count has been read into `database`, and tells
// `bytes`, when given, where they lie. The count must not promise more than the file holds
// ("Incomplete read"). Used by both project layouts. A temporary folder that can't be used
// fails with a text that names it: $TMPDIR longer than the database library's paths allow
// (ProjectLibException), or the system's refusal (std::system_error).
void readEmbeddedDatabase(swatchbank::ColorDatabaseInterface* database, std::FILE* file,
                          std::uint32_t size, EmbeddedDatabaseBytes* bytes = nullptr);

}  // namespace krx520_interface_project_lib
