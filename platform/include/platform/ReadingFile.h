#pragma once
// A file opened for one load and closed on every path. A folder, which the runtime opens for
// reading although it holds no file to read, counts as a file that cannot be opened, so every
// reader of the kit answers a folder at its path as it answers a missing file.

#include <cstdint>
#include <cstdio>

namespace krx_platform {

// Opens `path` with the std::fopen `mode`; nullptr when it cannot be opened or is a folder.
// The caller closes what it gets.
std::FILE* openForReading(const char* path, const char* mode);

// Where readFileAt stopped; each library maps a failure to its own error.
enum class ReadingFileStatus {
  Ok,
  CannotOpen,   // no such file, no permission, or a folder
  CannotClose,  // the file was read (or its reading raised) and closing it failed
};

// Opens `path` with `mode`, runs `read(file)` and closes the file. An exception `read` raises
// passes on unchanged once the file is closed, unless that closing fails: then, as on the
// normal path, the answer is CannotClose (and the exception is dropped), so that a library
// reports a failed close the same way whether or not the reading failed first.
template <typename Read>
[[nodiscard]] ReadingFileStatus readFileAt(const char* path, const char* mode, Read&& read) {
  std::FILE* file = openForReading(path, mode);
  if (file == nullptr) return ReadingFileStatus::CannotOpen;
  try {
    read(file);
  } catch (...) {
    if (std::fclose(file) != 0) return ReadingFileStatus::CannotClose;
    throw;
  }
  return std::fclose(file) == 0 ? ReadingFileStatus::Ok : ReadingFileStatus::CannotClose;
}

// True when `file` is a regular file with fewer than `needed` bytes after its current position:
// a count read from a file that promises more than the file holds is refused before anything
// is allocated for it. False for what is not a regular file (a pipe), whose size is unknown.
bool fewerBytesLeftThan(std::FILE* file, std::uint64_t needed);

}  // namespace krx_platform
