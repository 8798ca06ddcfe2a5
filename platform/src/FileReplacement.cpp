#include "platform/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace krx_platform {

namespace {

// As many symbolic links as the system itself follows in one path before it gives up.
constexpr int kMaxLinksFollowed = 40;

// The mode that marks a scratch folder: its owner's alone, with the sticky bit.
constexpr mode_t kScratchFolderMode = S_ISVTX | S_IRWXU;

std::atomic<unsigned> partialFileCounter{0};
std::atomic<FlushFunction> flushFunction{&fsync};

// The folder `folder` as a path the system takes: the working folder when empty.
const char* folderPath(const std::string& folder) { return folder.empty() ? "." : folder.c_str(); }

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

// Puts the parts of `path` between its slashes on `pending`, the first one last, so that
// pending.back() is the next part to walk; empty parts (repeated slashes) are dropped.
void pushParts(const std::string& path, std::vector<std::string>& pending) {
  std::size_t end = path.size();
  while (end > 0) {
    const std::size_t slash = path.rfind('/', end - 1);
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    if (end > begin) pending.push_back(path.substr(begin, end - begin));
    if (slash == std::string::npos) break;
    end = slash;
  }
}

// Finds the entry that a save to `path` replaces, as the folder that holds it (empty for the
// working folder, else ending in '/') and its name. Every symbolic link on the way, in the
// folders of the path as in its name, is followed here rather than by the system, so that each
// is checked against the folder that holds it (mayFollowLink) and a link in the name keeps
// pointing at the saved file. The entry need not exist yet (a link to a file still to be made).
// False for a path that names a folder, a loop of links, a link that cannot be read and a link
// that may not be followed.
bool findEntry(const std::string& path, std::string& folder, std::string& name) {
  if (path.empty() || path.back() == '/') return false;
  folder = path[0] == '/' ? "/" : "";
  std::vector<std::string> pending;
  pushParts(path, pending);
  const uid_t savingUser = geteuid();
  int followed = 0;
  while (!pending.empty()) {
    name = std::move(pending.back());
    pending.pop_back();
    const std::string entry = folder + name;
    struct stat link {};
    if (name == "." || name == ".." || lstat(entry.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
      if (pending.empty()) return true;
      folder = entry + '/';
      continue;
    }
    if (++followed > kMaxLinksFollowed) return false;
    struct stat holder {};
    if (stat(folderPath(folder), &holder) != 0 ||
        !mayFollowLink(holder.st_mode, holder.st_uid, link.st_uid, savingUser)) {
      return false;
    }
    std::string target;
    if (!readLink(entry, static_cast<std::size_t>(link.st_size), target) || target.empty()) {
      return false;
    }
    // A link in the name that ends in '/' names a folder.
    if (pending.empty() && target.back() == '/') return false;
    if (target[0] == '/') folder = "/";
    pushParts(target, pending);
  }
  return false;  // the name was a link to "/"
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

// Flushes the file or folder open as `fd`: 0, or -1 with errno set.
int flushDescriptor(int fd) {
  for (;;) {
    const int result = flushFunction.load()(fd);
    if (result == 0 || errno != EINTR) return result;
  }
}

// True when a folder's flush failed only because its file system does not flush folders.
bool flushRefused(int error) {
  return error == EINVAL || error == EROFS || error == EOPNOTSUPP || error == ENOSYS;
}

// What a replacement knows once it has made its new file.
struct Replacement {
  std::string target;
  std::string folder;
  std::string partial;
  struct stat old {};
  bool replacing = false;
  bool flushed = true;  // false in a scratch folder
};

// Finds the file a save replaces and creates the new file beside it: -1 when the path leads
// nowhere a save may write.
int beginReplacement(const char* path, Replacement& r) {
  std::string name;
  if (path == nullptr || !findEntry(path, r.folder, name)) return -1;
  r.target = r.folder + name;
  r.replacing = lstat(r.target.c_str(), &r.old) == 0;
  // Only a plain file is replaced: a folder, a FIFO or a device node stays what it is.
  if (r.replacing && (!S_ISREG(r.old.st_mode) || access(r.target.c_str(), W_OK) != 0)) return -1;
  r.flushed = !isScratchFolder(folderPath(r.folder));
  return createPartialFile(r.folder, r.partial);
}

// Moves the new file, written, flushed and closed as the flags say, into the target's place,
// then flushes the folder so that the move itself survives a power cut. On any failure before
// the move the new file is removed and the old file stays.
FileReplacementStatus endReplacement(bool written, bool closed, const std::string& target,
                                     const std::string& folder, const std::string& partial,
                                     bool flushed) {
  if (!written || !closed) {
    unlink(partial.c_str());
    return written ? FileReplacementStatus::CloseFailed : FileReplacementStatus::WriteFailed;
  }
  // The folder is opened before the move, so that only its flush can fail after it. A folder
  // that a save may write to but not read (mode 0300) cannot be flushed and is left as it is.
  int folderFd = -1;
  if (flushed) {
    folderFd = open(folderPath(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0 && errno != EACCES) {
      unlink(partial.c_str());
      return FileReplacementStatus::WriteFailed;
    }
  }
  if (std::rename(partial.c_str(), target.c_str()) != 0) {
    unlink(partial.c_str());
    if (folderFd >= 0) close(folderFd);
    return FileReplacementStatus::WriteFailed;
  }
  if (folderFd < 0) return FileReplacementStatus::Ok;
  const bool folderFlushed = flushDescriptor(folderFd) == 0 || flushRefused(errno);
  close(folderFd);
  return folderFlushed ? FileReplacementStatus::Ok : FileReplacementStatus::WriteFailed;
}

}  // namespace

bool mayFollowLink(unsigned folderMode, unsigned folderOwner, unsigned linkOwner,
                   unsigned savingUser) {
  const bool shared = (folderMode & S_ISVTX) != 0 && (folderMode & S_IWOTH) != 0;
  return !shared || linkOwner == savingUser || linkOwner == folderOwner;
}

void markScratchFolder(const char* folder) { (void)chmod(folder, kScratchFolderMode); }

bool isScratchFolder(const char* folder) {
  struct stat info {};
  return stat(folder, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 07777) == kScratchFolderMode;
}

FlushFunction replaceFlushForTesting(FlushFunction flush) { return flushFunction.exchange(flush); }

FileReplacementStatus replaceFileContents(const char* path, const unsigned char* data,
                                          std::size_t size) {
  Replacement r;
  const int fd = beginReplacement(path, r);
  if (fd < 0) return FileReplacementStatus::CannotOpen;

  bool written = writeAll(fd, data, size);
  if (written && r.replacing) {
    written = takeOverAttributes(fd, r.old.st_uid, r.old.st_gid, r.old.st_mode);
  }
  if (written && r.flushed) written = flushDescriptor(fd) == 0;
  const bool closed = close(fd) == 0;
  return endReplacement(written, closed, r.target, r.folder, r.partial, r.flushed);
}

StreamedFileReplacement::StreamedFileReplacement(const char* path) {
  Replacement r;
  const int fd = beginReplacement(path, r);
  if (fd < 0) return;
  target_ = std::move(r.target);
  folder_ = std::move(r.folder);
  partial_ = std::move(r.partial);
  replacing_ = r.replacing;
  flushed_ = r.flushed;
  ownerId_ = r.old.st_uid;
  groupId_ = r.old.st_gid;
  mode_ = r.old.st_mode;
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
  if (written && flushed_) written = flushDescriptor(fileno(stream)) == 0;
  const bool closed = std::fclose(stream) == 0;
  return endReplacement(written, closed, target_, folder_, partial_, flushed_);
}

}  // namespace krx_platform
