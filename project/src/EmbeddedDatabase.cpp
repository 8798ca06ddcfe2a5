// Embedded color databases. The database library reads and writes files by name only, so each
// database passes through a file "db.cdb" in a temporary folder of its own: made with mode 0700
// for one save or load, so that concurrent saves and loads never meet and no other user can
// read the database (and its password) or plant a link there, and removed on every path.
//
// A load from a project on disk hands the bytes over through a pipe instead of a copy: "db.cdb"
// is then a link to this process's reading end, and a thread moves the bytes from the project
// file into the pipe while the database library reads them. Writing a copy to disk and dropping
// it again costs more than the library's whole load of the same bytes.

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "ProjectFileFormat.h"
#include "krx520_interface_project_lib/LogData.h"
#include "krx520_interface_project_lib/ProjectLibException.h"
#include "platform/LittleEndian.h"
#include "platform/ReadingFile.h"
#include "swatchbank/ColorDatabaseException.h"

namespace krx520_interface_project_lib {

namespace {

constexpr char kDatabaseFileName[] = "db.cdb";
constexpr std::size_t kCopyChunk = 1 << 20;

// The embedded database file's layout, as far as its length goes: a 584-byte head holding the
// signed 16-bit item count at offset 8, then 564 bytes an item and a 4-byte end marker.
constexpr std::size_t kDatabaseHeadSize = 584;
constexpr std::size_t kDatabaseCountOffset = 8;
constexpr std::size_t kDatabaseItemSize = 564;
constexpr std::size_t kDatabaseEndSize = 4;

class PrivateTemporaryFolder {
 public:
  PrivateTemporaryFolder() {
    char pattern[PATH_MAX];
    LogData::getFilePathInTempFolder(sizeof pattern, pattern, "krx520-project-XXXXXX");
    if (mkdtemp(pattern) == nullptr) {
      throw ProjectLibException("Can't open temporary database file");
    }
    folder_ = pattern;
    file_ = folder_ + "/" + kDatabaseFileName;
  }
  ~PrivateTemporaryFolder() {
    // It holds the database file alone unless a step failed on the way.
    unlink(file_.c_str());
    if (rmdir(folder_.c_str()) != 0) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }
  PrivateTemporaryFolder(const PrivateTemporaryFolder&) = delete;
  PrivateTemporaryFolder& operator=(const PrivateTemporaryFolder&) = delete;

  const char* databaseFile() const { return file_.c_str(); }

 private:
  std::string folder_;
  std::string file_;
};

// Copies `size` bytes from the position of `from` to that of `to` in pieces of 1 MiB: a
// stream whose size is unknown (a pipe) costs no more memory than it holds, and each write is
// large enough for the file system to keep the copy in large blocks of memory, which makes it
// cheaper to write out or drop than a copy made inside the kernel a page at a time.
void copyBytes(std::FILE* from, std::FILE* to, std::uint32_t size) {
  const std::size_t chunkSize = std::min<std::size_t>(size, kCopyChunk);
  const std::unique_ptr<unsigned char[]> chunk(new unsigned char[chunkSize]);
  for (std::uint32_t left = size; left > 0;) {
    const std::size_t piece = std::min<std::size_t>(left, chunkSize);
    if (!readExactly(from, chunk.get(), piece)) throw std::runtime_error("Incomplete read");
    if (std::fwrite(chunk.get(), 1, piece, to) != piece) {
      throw std::runtime_error("Incomplete write");
    }
    left -= static_cast<std::uint32_t>(piece);
  }
}

// A file that is closed when the object ends, unless closed before.
class ClosedAtEnd {
 public:
  explicit ClosedAtEnd(std::FILE* file) : file_(file) {}
  ~ClosedAtEnd() {
    if (file_ != nullptr) std::fclose(file_);
  }
  ClosedAtEnd(const ClosedAtEnd&) = delete;
  ClosedAtEnd& operator=(const ClosedAtEnd&) = delete;

  std::FILE* get() const { return file_; }
  // False when the closing fails (for a written file: its last bytes did not reach it).
  bool close() {
    std::FILE* const file = file_;
    file_ = nullptr;
    return std::fclose(file) == 0;
  }

 private:
  std::FILE* file_;
};

// True when the `size` bytes at `offset` of the file `source` hold every item their database
// head counts. The database library measures a file against its count before it makes room for
// the items, which it cannot do on a pipe: a database that fails this goes through a file.
bool holdsItsItems(int source, off_t offset, std::uint32_t size) {
  if (size < kDatabaseHeadSize + kDatabaseEndSize) return false;
  unsigned char count[2];
  if (pread(source, count, sizeof count, offset + kDatabaseCountOffset) != sizeof count) {
    return false;
  }
  const std::int16_t items = krx_platform::LittleEndianReader(count).i16();
  if (items < 0) return false;
  const std::size_t needed =
      kDatabaseHeadSize + kDatabaseItemSize * static_cast<std::size_t>(items) + kDatabaseEndSize;
  return needed <= size;
}

// Moves `size` bytes of the file `source` from `offset` into the pipe `sink` and closes it, so
// that the reader sees the end. The bytes go over as references to the file's cached pages
// where the file system can hand them out, else through a buffer. A reader that stops early
// ends the moving (EPIPE; the SIGPIPE that comes with it is blocked in this thread alone).
// False when the file gives fewer bytes than `size`.
bool feedPipe(int source, off_t offset, std::uint32_t size, int sink) {
  sigset_t brokenPipe;
  sigemptyset(&brokenPipe);
  sigaddset(&brokenPipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);

  bool complete = true;
  bool spliced = true;
  std::unique_ptr<unsigned char[]> chunk;
  for (std::uint32_t left = size; left > 0;) {
    ssize_t moved;
    if (spliced) {
      loff_t at = offset;
      moved = splice(source, &at, sink, nullptr, left, SPLICE_F_MORE);
      if (moved < 0 && errno == EINVAL) {
        spliced = false;  // a file system that cannot hand out its pages
        continue;
      }
    } else {
      if (chunk == nullptr) chunk.reset(new (std::nothrow) unsigned char[kCopyChunk]);
      moved = chunk == nullptr
                  ? -1
                  : pread(source, chunk.get(), std::min<std::size_t>(left, kCopyChunk), offset);
      for (ssize_t written = 0; moved > 0 && written < moved;) {
        const ssize_t piece = write(sink, chunk.get() + written, moved - written);
        if (piece > 0) {
          written += piece;
        } else if (piece == 0 || errno != EINTR) {
          moved = -1;
        }
      }
    }
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0 && errno == EPIPE) break;
    if (moved <= 0) {
      complete = false;
      break;
    }
    offset += moved;
    left -= static_cast<std::uint32_t>(moved);
  }
  close(sink);
  return complete;
}

// Loads `database` from the `size` bytes at the position of the project `file` through a pipe
// linked as `linkPath`, and moves the file's position past them. False, with nothing read,
// where that cannot be (a stream that is no file on disk, no /proc, a database whose head counts
// more items than it holds); the caller then copies the bytes to a file.
bool loadThroughPipe(swatchbank::ColorDatabaseInterface* database, std::FILE* file,
                     std::uint32_t size, const char* linkPath) {
  const int source = fileno(file);
  struct stat info {};
  if (source < 0 || fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const long position = std::ftell(file);
  if (position < 0 || !holdsItsItems(source, position, size)) return false;

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  // Fewer turns between the two threads than with the default 64 KiB.
  (void)fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(kCopyChunk));
  const std::string readingEnd = "/proc/self/fd/" + std::to_string(ends[0]);
  struct stat linked {};
  const bool made = symlink(readingEnd.c_str(), linkPath) == 0;
  bool complete = true;
  std::thread feeder;
  if (made && stat(linkPath, &linked) == 0 && S_ISFIFO(linked.st_mode)) {
    try {
      feeder = std::thread([&complete, source, position, size, sink = ends[1]] {
        complete = feedPipe(source, position, size, sink);
      });
    } catch (const std::system_error&) {
    }
  }
  if (!feeder.joinable()) {
    if (made) unlink(linkPath);
    close(ends[0]);
    close(ends[1]);
    return false;
  }

  std::exception_ptr failure;
  try {
    database->loadFromFile(linkPath);
  } catch (...) {
    failure = std::current_exception();
  }
  // With no reader left, a feeder still writing stops.
  close(ends[0]);
  feeder.join();
  if (!complete || std::fseek(file, position + static_cast<long>(size), SEEK_SET) != 0) {
    throw std::runtime_error("Incomplete read");
  }
  if (failure) std::rethrow_exception(failure);
  return true;
}

void checkPresent(swatchbank::ColorDatabaseInterface* database) {
  if (database == nullptr) throw ColorDatabaseExceptions::ColorDatabaseException(3);
}

}  // namespace

void LogData::getFilePathInTempFolder(unsigned capacity, char* path, const char* fileName) {
  if (path == nullptr) throw std::invalid_argument("getFilePathInTempFolder: path is null");
  if (fileName == nullptr) {
    throw std::invalid_argument("getFilePathInTempFolder: fileName is null");
  }
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || folder[0] == '\0') folder = "/tmp";
  std::size_t folderLength = std::strlen(folder);
  while (folderLength > 1 && folder[folderLength - 1] == '/') --folderLength;
  const std::size_t nameLength = std::strlen(fileName);
  if (folderLength + 1 + nameLength + 1 > capacity) {
    throw ProjectLibException("Temporary file path too long");
  }
  std::memcpy(path, folder, folderLength);
  path[folderLength] = '/';
  std::memcpy(path + folderLength + 1, fileName, nameLength + 1);
}

void LogData::writeProjectDatabase(swatchbank::ColorDatabaseInterface* database, std::FILE* file) {
  checkPresent(database);
  const PrivateTemporaryFolder folder;
  database->saveToFile(folder.databaseFile());

  ClosedAtEnd saved(std::fopen(folder.databaseFile(), "rb"));
  if (saved.get() == nullptr) throw ProjectLibException("Can't open temporary database file");
  const int size = getFileSize(saved.get());
  unsigned char count[4];
  krx_platform::LittleEndianWriter(count).u32(static_cast<std::uint32_t>(size));
  if (std::fwrite(count, 1, sizeof count, file) != sizeof count) {
    throw std::runtime_error("Incomplete write");
  }
  copyBytes(saved.get(), file, static_cast<std::uint32_t>(size));
}

void LogData::readProjectDatabase(swatchbank::ColorDatabaseInterface* database, std::FILE* file) {
  checkPresent(database);
  unsigned char count[4];
  if (!readExactly(file, count, sizeof count)) throw std::runtime_error("Incomplete read");
  readEmbeddedDatabase(database, file, krx_platform::LittleEndianReader(count).u32());
}

void readEmbeddedDatabase(swatchbank::ColorDatabaseInterface* database, std::FILE* file,
                          std::uint32_t size) {
  // A count that promises more than the file holds is refused before anything is made for it.
  if (krx_platform::fewerBytesLeftThan(file, size)) throw std::runtime_error("Incomplete read");

  const PrivateTemporaryFolder folder;
  if (loadThroughPipe(database, file, size, folder.databaseFile())) return;
  const int fd = open(folder.databaseFile(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ClosedAtEnd copy(fd < 0 ? nullptr : fdopen(fd, "wb"));
  if (copy.get() == nullptr) {
    if (fd >= 0) close(fd);
    throw ProjectLibException("Can't open temporary database file");
  }
  copyBytes(file, copy.get(), size);
  if (!copy.close()) throw std::runtime_error("Incomplete write");
  database->loadFromFile(folder.databaseFile());
}

}  // namespace krx520_interface_project_lib
