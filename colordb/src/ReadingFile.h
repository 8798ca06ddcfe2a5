#pragma once
// A file opened for one load and closed on every path, as the database file and the text
// import read theirs.

#include <sys/stat.h>

#include <cstdio>

#include "ColorDatabaseErrors.h"

namespace swatchbank {

// Opens `path` with `mode` (open failure: 5; a folder, which the runtime opens for reading but
// which holds no file to read, counts as one), runs `read` on the file and closes it. An error
// `read` raises passes on unchanged after the file is closed, unless that closing fails: then,
// as on the normal path, closing raises 6.
template <typename Read>
void readFileAt(const char* path, const char* mode, Read&& read) {
  std::FILE* file = std::fopen(path, mode);
  if (file == nullptr) raise(ErrorCode::CannotOpenFile);
  struct stat info {};
  if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    if (std::fclose(file) != 0) raise(ErrorCode::CannotCloseFile);
    raise(ErrorCode::CannotOpenFile);
  }
  try {
    read(file);
  } catch (...) {
    if (std::fclose(file) != 0) raise(ErrorCode::CannotCloseFile);
    throw;
  }
  if (std::fclose(file) != 0) raise(ErrorCode::CannotCloseFile);
}

}  // namespace swatchbank
