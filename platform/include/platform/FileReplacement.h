#pragma once
// Saves a whole file so that a failure never costs the file that was there before: the bytes
// go to a new file beside the target, which takes the target's place only once every byte
// is written and the file is closed.

#include <cstddef>

namespace krx_platform {

// Where a replacement stopped; each library maps a failure to its own error.
enum class FileReplacementStatus {
  Ok,
  CannotOpen,  // a null or empty path, a target that is no plain file (a folder, a FIFO, a device)
               // or is write-protected, a loop of links, or no file can be made beside it
  WriteFailed,  // a write or the final move failed (a full disk, a file size limit)
  CloseFailed,
};

// Writes `size` bytes at `data` as the file `path`, creating or replacing it. A symbolic link
// is followed: the file it points to is replaced and the link stays. A replaced file's
// permissions are kept, and its owner and group as far as the process may give them. Only a
// plain file is replaced. A file with several hard links is split off: the other names keep
// the old contents. On any failure the new file is removed and the old one stays.
FileReplacementStatus replaceFileContents(const char* path, const unsigned char* data,
                                          std::size_t size);

}  // namespace krx_platform
