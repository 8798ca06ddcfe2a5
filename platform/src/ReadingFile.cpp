/*
 * Opens files for reading but refuses folders, and tells whether a regular file has too few bytes
 * left past the stream position.
 */
#include "platform/ReadingFile.h"

#include <sys/stat.h>

namespace krx_platform {

std::FILE* openForReading(const char* path, const char* mode) {
  if (path == nullptr) return nullptr;
  std::FILE* file = std::fopen(path, mode);
  if (file == nullptr) return nullptr;
  struct stat info {};
  if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    // Nothing was read from the folder, so how its closing ends changes nothing.
    std::fclose(file);
    return nullptr;
  }
  return file;
}

bool fewerBytesLeftThan(std::FILE* file, std::uint64_t needed) {
  struct stat info {};
  // Answers false whenever the size can't be known, so only a certain shortfall counts: size 100,
  // position 90 and need 16 leave 10 bytes, fewer than 16, so true.
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const long position = std::ftell(file);
  if (position < 0) return false;
  const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
  const std::uint64_t at = static_cast<std::uint64_t>(position);
  return at > size || size - at < needed;
}

}  // namespace krx_platform
