#pragma once
// The two database operations that reach files: the binary database file and the text import.

#include <cstddef>

#include "ColorDatabaseErrors.h"
#include "platform/ReadingFile.h"

namespace swatchbank {

class ColorDatabase;

// saveToFile: writes `database` as a binary database file at `path`; the database is not
// changed, and this is allowed while it is locked.
void saveColorDatabaseFile(const ColorDatabase& database, const char* path);

// loadFromFile: replaces the content of `database` by the file at `path`, a binary database
// file or a text import chosen by the extension. Its checks, the lock among them, are made
// here in the file format's order (ColorDatabase::unlockForReplacement, then empty()).
void loadColorDatabaseFile(ColorDatabase& database, const char* path);

// One load, save or text import of a database at one path.
class ColorDatabaseFile {
 public:
  static constexpr std::size_t kMaxPathLength = 255;

  // A null path raises 3, a path longer than 255 characters 2.
  explicit ColorDatabaseFile(const char* path);

  // Writes the binary file; a database the file cannot hold raises 2 before the file is
  // touched. The old file is replaced only by a complete new one: 5 when no file can be
  // made, 8 when writing fails, 6 when closing fails.
  void saveBinary(const ColorDatabase& database) const;
  // Reads the binary file into `database`, which the caller has unlocked and emptied:
  // 5 when it cannot be opened, 9 for a damaged file, 6 when closing fails. A damaged file
  // leaves no items: they count only once the whole record block has been read and checked.
  void loadBinary(ColorDatabase& database) const;
  // Reads the text import into `database`, which the caller has unlocked and emptied:
  // 5, 6 and 9 as above, "Unknown exception" for a color space without a conversion, and
  // the color library's errors pass through unchanged.
  void loadText(ColorDatabase& database) const;

 private:
  // Runs `read` on the file opened with `mode` and closes it: 5 when it cannot be opened (a
  // folder included), 6 when closing fails, which also takes the place of an error `read`
  // raised; any other error of `read` passes on unchanged.
  template <typename Read>
  void readFile(const char* mode, Read&& read) const {
    switch (krx_platform::readFileAt(path_, mode, read)) {
      case krx_platform::ReadingFileStatus::Ok:
        return;
      case krx_platform::ReadingFileStatus::CannotOpen:
        raise(ErrorCode::CANNOT_OPEN_FILE);
      case krx_platform::ReadingFileStatus::CannotClose:
        raise(ErrorCode::CANNOT_CLOSE_FILE);
    }
  }

  char path_[kMaxPathLength + 1];
};

}  // namespace swatchbank
