#include "platform/FileReplacement.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FileReplacementSeam.h"

namespace krx_platform {

namespace {

// As many symbolic links as the system itself follows in one path before it gives up.
constexpr int kMaxLinksFollowed = 40;

// The mode that marks a scratch folder: its owner's alone, with the sticky bit.
constexpr mode_t kScratchFolderMode = S_ISVTX | S_IRWXU;

// New names tried before a save gives up: with 64 random bits in each, a second one is almost
// never needed, whatever names others have planted.
constexpr int kNewFileAttempts = 16;

std::atomic<FlushFunction> flushFunction{&fsync};
std::atomic<ReplacementStepHook> stepHook{nullptr};

void reachStep(ReplacementStep step, const std::string& part) {
  if (const ReplacementStepHook hook = stepHook.load()) hook(step, part.c_str());
}

// Sets errno to the reason a save is refused; false, for the walk to return.
bool refuse(int error) {
  errno = error;
  return false;
}

// An open descriptor that closes itself and leaves errno as it was, so that the reason a save
// failed outlives the clean-up on the way out.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    reset(other.release());
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) {
      const int error = errno;
      close(fd_);
      errno = error;
    }
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// The folder `path` below `folder`, opened to walk on from and to work in, not to read.
Descriptor openFolder(int folder, const char* path) {
  return Descriptor(openat(folder, path, O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Removes the new file `name` from `folder`, keeping errno for the failure that ends the save.
void removeNewFile(int folder, const std::string& name) {
  const int error = errno;
  unlinkat(folder, name.c_str(), 0);
  errno = error;
}

// The text of the symbolic link open as `link` (O_PATH | O_NOFOLLOW), so that the link read is
// the link checked; false when it cannot be read.
bool readLinkText(int link, std::size_t sizeHint, std::string& text) {
  std::string buffer(sizeHint + 1, '\0');
  for (;;) {
    const ssize_t length = readlinkat(link, "", buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      text.assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);  // some file systems give a link a size of 0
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

// Finds the entry that a save to `path` replaces, as the folder that holds it, kept open, and
// its name there; the entry need not exist yet (a link to a file still to be made). The path
// is walked one part at a time from the folder it starts in, each part looked up in the folder
// open before it, never through a path resolved again, so that whatever is moved or swapped
// meanwhile, the walk goes on from what it checked. Every symbolic link on the way, among the
// folders of the path as in its name, is followed here rather than by the system: it is
// checked against the folder that holds it (mayFollowLink) and read through the descriptor it
// was checked by, and a link in the name keeps pointing at the saved file. As in the system's
// own walk, the limits are the system's: a given path shorter than PATH_MAX, parts the system
// takes, and 40 links, however long the path grows once they are followed. False, with errno
// set to the reason, for a path that names a folder (EISDIR), a missing folder (ENOENT), a part
// that is no folder (ENOTDIR), a loop of links (ELOOP), a link that may not be followed
// (EACCES), and whatever the system refuses on the way.
bool findEntry(const char* path, Descriptor& folder, std::string& name) {
  if (path == nullptr || path[0] == '\0') return refuse(ENOENT);
  const std::size_t length = strnlen(path, PATH_MAX);
  if (length >= PATH_MAX) return refuse(ENAMETOOLONG);
  const std::string given(path, length);
  if (given.back() == '/') return refuse(EISDIR);
  folder = openFolder(AT_FDCWD, given[0] == '/' ? "/" : ".");
  if (!folder.valid()) return false;
  std::vector<std::string> pending;
  pushParts(given, pending);
  const uid_t savingUser = geteuid();
  int followed = 0;
  while (!pending.empty()) {
    name = std::move(pending.back());
    pending.pop_back();
    const bool isName = pending.empty();
    if (name == "." || name == "..") {
      if (isName) return refuse(EISDIR);
      if (name == "..") folder = openFolder(folder.get(), "..");
      if (!folder.valid()) return false;
      continue;
    }
    Descriptor entry;
    if (!isName) {
      // O_DIRECTORY mounts an automount point, as the system's walk does.
      entry.reset(
          openat(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
      if (entry.valid()) {
        reachStep(ReplacementStep::FolderPart, name);
        folder = std::move(entry);
        continue;
      }
      if (errno != ENOTDIR) return false;
    }
    // A link or a file; or a folder put in the part's place since the attempt above.
    entry.reset(openat(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry.valid()) return isName && errno == ENOENT;  // a file still to be made
    struct stat info {};
    if (fstat(entry.get(), &info) != 0) return false;
    if (!S_ISLNK(info.st_mode)) {
      if (isName) return true;
      if (!S_ISDIR(info.st_mode)) return refuse(ENOTDIR);
      reachStep(ReplacementStep::FolderPart, name);
      folder = std::move(entry);
      continue;
    }
    if (++followed > kMaxLinksFollowed) return refuse(ELOOP);
    struct stat holder {};
    if (fstat(folder.get(), &holder) != 0) return false;
    if (!mayFollowLink(holder.st_mode, holder.st_uid, info.st_uid, savingUser)) {
      return refuse(EACCES);
    }
    reachStep(isName ? ReplacementStep::Name : ReplacementStep::FolderPart, name);
    std::string text;
    if (!readLinkText(entry.get(), static_cast<std::size_t>(info.st_size), text)) return false;
    if (text.empty()) return refuse(ENOENT);
    // A link in the name that ends in '/' names a folder.
    if (isName && text.back() == '/') return refuse(EISDIR);
    if (text[0] == '/') folder = openFolder(AT_FDCWD, "/");
    if (!folder.valid()) return false;
    pushParts(text, pending);
  }
  return refuse(EISDIR);  // the name was a link to "/"
}

// 64 bits from the system's random source, for names that no one else can foresee.
bool randomBits(std::uint64_t& bits) {
  auto* bytes = reinterpret_cast<unsigned char*>(&bits);
  std::size_t got = 0;
  while (got < sizeof bits) {
    const ssize_t read = getrandom(bytes + got, sizeof bits - got, 0);
    if (read < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<std::size_t>(read);
  }
  return true;
}

// Creates a new file of mode `mode` in `folder` under a name no one else can foresee and no
// other save is using: a name taken already, planted or not, is passed over for another. -1,
// with errno set, when none can be made.
int createPartialFile(int folder, mode_t mode, std::string& name) {
  for (int attempt = 0; attempt < kNewFileAttempts; ++attempt) {
    std::uint64_t bits = 0;
    if (!randomBits(bits)) return -1;
    char random[17];
    std::snprintf(random, sizeof random, "%016llx", static_cast<unsigned long long>(bits));
    name = ".krx-replacement-" + std::to_string(getpid()) + "-" + random + ".partial";
    const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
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

bool isScratchFolder(const struct stat& info) {
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 07777) == kScratchFolderMode;
}

// What a replacement knows once it has made its new file: everything after the walk happens in
// the folder it found, through the descriptor kept open, wherever that folder moves meanwhile.
struct Replacement {
  Descriptor folder;
  std::string name;
  std::string partial;
  struct stat old {};
  bool replacing = false;
  bool flushed = true;  // false in a scratch folder
};

// Finds the file a save replaces and creates the new file beside it: -1, with errno set to the
// reason, when the path leads nowhere a save may write.
int beginReplacement(const char* path, Replacement& r) {
  if (!findEntry(path, r.folder, r.name)) return -1;
  const int folder = r.folder.get();
  r.replacing = fstatat(folder, r.name.c_str(), &r.old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!r.replacing && errno != ENOENT) return -1;
  // Only a plain file is replaced: a folder, a FIFO or a device node stays what it is.
  if (r.replacing && !S_ISREG(r.old.st_mode)) {
    errno = S_ISDIR(r.old.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  if (r.replacing && faccessat(folder, r.name.c_str(), W_OK, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  struct stat folderInfo {};
  if (fstat(folder, &folderInfo) != 0) return -1;
  r.flushed = !isScratchFolder(folderInfo);
  reachStep(ReplacementStep::Name, r.name);
  // The contents come before the new file takes the old one's permissions: until then only its
  // owner may read it, so it never shows more than the old file did.
  return createPartialFile(folder, r.replacing ? S_IRUSR | S_IWUSR : 0666, r.partial);
}

// Moves the new file `partial`, written, flushed and closed as the flags say, into the place
// of `name` in `folder`, then flushes the folder so that the move itself survives a power cut.
// On any failure before the move the new file is removed and the old file stays; errno keeps
// the reason.
FileReplacementStatus endReplacement(bool written, bool closed, int folder, const std::string& name,
                                     const std::string& partial, bool flushed) {
  if (!written || !closed) {
    removeNewFile(folder, partial);
    return written ? FileReplacementStatus::CloseFailed : FileReplacementStatus::WriteFailed;
  }
  // The folder is opened for its flush before the move, so that only the flush can fail after
  // it. A folder that a save may write to but not read (mode 0300) cannot be flushed and is
  // left as it is.
  Descriptor forFlush;
  if (flushed) {
    forFlush.reset(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!forFlush.valid() && errno != EACCES) {
      removeNewFile(folder, partial);
      return FileReplacementStatus::WriteFailed;
    }
  }
  reachStep(ReplacementStep::Move, name);
  if (renameat(folder, partial.c_str(), folder, name.c_str()) != 0) {
    removeNewFile(folder, partial);
    return FileReplacementStatus::WriteFailed;
  }
  if (!forFlush.valid()) return FileReplacementStatus::Ok;
  const bool folderFlushed = flushDescriptor(forFlush.get()) == 0 || flushRefused(errno);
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
  return stat(folder, &info) == 0 && isScratchFolder(info);
}

FlushFunction replaceFlushForTesting(FlushFunction flush) { return flushFunction.exchange(flush); }

ReplacementStepHook replaceStepHookForTesting(ReplacementStepHook hook) {
  return stepHook.exchange(hook);
}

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
  const int writeError = errno;
  const bool closed = close(fd) == 0;
  if (!written) errno = writeError;
  return endReplacement(written, closed, r.folder.get(), r.name, r.partial, r.flushed);
}

StreamedFileReplacement::StreamedFileReplacement(const char* path) {
  Replacement r;
  const int fd = beginReplacement(path, r);
  if (fd < 0) return;
  name_ = std::move(r.name);
  partial_ = std::move(r.partial);
  replacing_ = r.replacing;
  flushed_ = r.flushed;
  ownerId_ = r.old.st_uid;
  groupId_ = r.old.st_gid;
  mode_ = r.old.st_mode;
  stream_ = fdopen(fd, "wb");
  if (stream_ == nullptr) {
    close(fd);
    removeNewFile(r.folder.get(), partial_);
    return;
  }
  folder_ = r.folder.release();
}

StreamedFileReplacement::~StreamedFileReplacement() { abandon(); }

void StreamedFileReplacement::abandon() {
  if (stream_ == nullptr) return;
  std::fclose(stream_);
  stream_ = nullptr;
  const Descriptor folder(std::exchange(folder_, -1));
  removeNewFile(folder.get(), partial_);
}

FileReplacementStatus StreamedFileReplacement::commit() {
  if (stream_ == nullptr) return FileReplacementStatus::CannotOpen;
  std::FILE* const stream = std::exchange(stream_, nullptr);
  const Descriptor folder(std::exchange(folder_, -1));
  bool written = std::fflush(stream) == 0 && std::ferror(stream) == 0;
  if (written && replacing_) {
    written = takeOverAttributes(fileno(stream), ownerId_, groupId_, mode_);
  }
  if (written && flushed_) written = flushDescriptor(fileno(stream)) == 0;
  const int writeError = errno;
  const bool closed = std::fclose(stream) == 0;
  if (!written) errno = writeError;
  return endReplacement(written, closed, folder.get(), name_, partial_, flushed_);
}

}  // namespace krx_platform
