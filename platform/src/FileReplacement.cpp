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

// As many symbolic links as the system itself follows in one path before it gives up.
constexpr int kMaxLinksFollowed = 40;

std::atomic<unsigned> partialFileCounter{0};

// The folder part of `path`, its last '/' included; empty for a bare file name.
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The text of the symbolic link `path`; false when it cannot be read.
bool readLink(const std::string& path, std::size_t sizeHint, std::string& target) {
  std::string buffer(sizeHint + 1, '\0');
  for (;;) {
    const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);  // the link grew since it was looked at
  }
}

// Follows symbolic links from `path` to the entry that a save replaces, so that a link keeps
// pointing at the saved file. The entry need not exist yet (a link to a file still to be made).
// False for a loop of links or a link that cannot be read.
bool followLinks(std::string& path) {
  for (int followed = 0;; ++followed) {
    struct stat entry {};
    if (lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return true;
    if (followed == kMaxLinksFollowed) return false;
    std::string target;
    if (!readLink(path, static_cast<std::size_t>(entry.st_size), target) || target.empty()) {
      return false;
    }
    path = target[0] == '/' ? target : folderOf(path) + target;
  }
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

// Gives the new file what the replaced one had: its owner and group as far as the process may
// hand them out (a user may give a file one of their own groups, only root another owner), then
// its permissions, set last because a change of owner clears the set-user and set-group bits.
bool takeOverAttributes(int fd, uid_t owner, gid_t group, mode_t mode) {
  if (fchown(fd, owner, group) != 0) (void)fchown(fd, static_cast<uid_t>(-1), group);
  return fchmod(fd, mode & 07777) == 0;
}

// Finds the file a save replaces and creates the new file beside it: -1 when the path leads
// nowhere a save may write. `old` is the file replaced, when `replacing`.
int beginReplacement(const char* path, std::string& target, std::string& partial, struct stat& old,
                     bool& replacing) {
  if (path == nullptr) return -1;
  target = path;
  if (target.empty() || !followLinks(target)) return -1;
  replacing = stat(target.c_str(), &old) == 0;
  // Only a plain file is replaced: a folder, a FIFO or a device node stays what it is.
  if (replacing && (!S_ISREG(old.st_mode) || access(target.c_str(), W_OK) != 0)) return -1;
  return createPartialFile(folderOf(target), partial);
}

// Moves the new file, written and closed as the flags say, into the target's place; on any
// failure it is removed and the old file stays.
FileReplacementStatus endReplacement(bool written, bool closed, const std::string& target,
                                     const std::string& partial) {
  if (!written || !closed) {
    unlink(partial.c_str());
    return written ? FileReplacementStatus::CloseFailed : FileReplacementStatus::WriteFailed;
  }
  if (std::rename(partial.c_str(), target.c_str()) != 0) {
    unlink(partial.c_str());
    return FileReplacementStatus::WriteFailed;
  }
  return FileReplacementStatus::Ok;
}

}  // namespace

FileReplacementStatus replaceFileContents(const char* path, const unsigned char* data,
                                          std::size_t size) {
  std::string target, partial;
  struct stat old {};
  bool replacing = false;
  const int fd = beginReplacement(path, target, partial, old, replacing);
  if (fd < 0) return FileReplacementStatus::CannotOpen;

  bool written = writeAll(fd, data, size);
  if (written && replacing) written = takeOverAttributes(fd, old.st_uid, old.st_gid, old.st_mode);
  const bool closed = close(fd) == 0;
  return endReplacement(written, closed, target, partial);
}

StreamedFileReplacement::StreamedFileReplacement(const char* path) {
  struct stat old {};
  const int fd = beginReplacement(path, target_, partial_, old, replacing_);
  if (fd < 0) return;
  ownerId_ = old.st_uid;
  groupId_ = old.st_gid;
  mode_ = old.st_mode;
  // The contents take a while to come: until the new file takes the old one's permissions at
  // commit, only its owner may read it, so it never shows more than the old file did.
  if (replacing_) (void)fchmod(fd, S_IRUSR | S_IWUSR);
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    close(fd);
    unlink(partial_.c_str());
  }
}

StreamedFileReplacement::~StreamedFileReplacement() { abandon(); }

void StreamedFileReplacement::abandon() {
  if (stream_ == nullptr) return;
  std::fclose(stream_);
  stream_ = nullptr;
  unlink(partial_.c_str());
}

FileReplacementStatus StreamedFileReplacement::commit() {
  if (stream_ == nullptr) return FileReplacementStatus::CannotOpen;
  std::FILE* const stream = stream_;
  stream_ = nullptr;
  bool written = std::fflush(stream) == 0 && std::ferror(stream) == 0;
  if (written && replacing_) {
    written = takeOverAttributes(fileno(stream), ownerId_, groupId_, mode_);
  }
  const bool closed = std::fclose(stream) == 0;
  return endReplacement(written, closed, target_, partial_);
}

}  // namespace krx_platform
