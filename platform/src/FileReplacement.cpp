#include "platform/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

namespace krx_platform {

namespace {

std::atomic<unsigned> partialFileCounter{0};

// The folder part of `path`, its last '/' included; empty for a bare file name.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Creates a new file in `folder` under a name no other save is using; -1 when none can be made.
int createPartialFile(const std::string& folder, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = folder + ".krx-replacement-" + std::to_string(getpid()) + "-" +
           std::to_string(partialFileCounter++) + ".partial";
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

FileReplacementStatus replaceFileContents(const char* path, const unsigned char* data,
                                          std::size_t size) {
  const std::string target(path);
  struct stat old {};
  const bool replacing = stat(path, &old) == 0;
  if (replacing && (S_ISDIR(old.st_mode) || access(path, W_OK) != 0)) {
    return FileReplacementStatus::CannotOpen;
  }

  std::string partial;
  const int fd = createPartialFile(folderOf(target), partial);
  if (fd < 0) return FileReplacementStatus::CannotOpen;

  bool written = writeAll(fd, data, size);
  if (written && replacing) written = fchmod(fd, old.st_mode & 07777) == 0;
  const bool closed = close(fd) == 0;
  if (!written || !closed) {
    unlink(partial.c_str());
    return written ? FileReplacementStatus::CloseFailed : FileReplacementStatus::WriteFailed;
  }
  if (std::rename(partial.c_str(), path) != 0) {
    unlink(partial.c_str());
    return FileReplacementStatus::WriteFailed;
  }
  return FileReplacementStatus::Ok;
}

}  // namespace krx_platform
