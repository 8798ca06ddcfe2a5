// Embedded color databases. The database library reads and writes files by name only, so each
// database passes through a file "db.cdb" in a temporary folder of its own: made with mode 0700
// for one save or load, so that concurrent saves and loads never meet and no other user can
// read the database (and its password) or plant a link there, and removed on every path. A load
// from a project on disk hands the bytes over through a pipe linked under that name instead of a
// copy (pipe/DatabasePipe.h).

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "ProjectFileFormat.h"
#include "krx520_interface_project_lib/LogData.h"
#include "krx520_interface_project_lib/ProjectLibException.h"
#include "pipe/DatabasePipe.h"
#include "platform/FileReplacement.h"
#include "platform/LittleEndian.h"
#include "platform/ReadingFile.h"
#include "swatchbank/ColorDatabaseException.h"

namespace krx520_interface_project_lib {

namespace {

constexpr char kDatabaseFileName[] = "db.cdb";
constexpr char kFolderPattern[] = "krx520-project-XXXXXX";
constexpr std::size_t kCopyChunk = 1 << 20;

// The database library takes paths of at most 255 characters. The private folder's name and
// the database file's name inside it leave the temporary folder's path the rest.
constexpr std::size_t kDatabasePathLimit = 255;
constexpr std::size_t kTemporaryFolderLimit =
    kDatabasePathLimit - sizeof kFolderPattern - sizeof kDatabaseFileName;  // each with its '/'
static_assert(kTemporaryFolderLimit == 226, "the text below names the limit");
constexpr char kTemporaryFolderTooLong[] =
    "$TMPDIR is too long: the temporary database file's path must fit the color database "
    "library's 255 characters, which leaves $TMPDIR at most 226";

// The system's temporary folder: $TMPDIR, or /tmp when that is not set, without a final '/'.
std::string temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  if (folder == nullptr || folder[0] == '\0') folder = "/tmp";
  std::size_t length = std::strlen(folder);
  while (length > 1 && folder[length - 1] == '/') --length;
  return std::string(folder, length);
}

// A failure of the system while it works on `what`, with the system's reason:
// "<what>: No space left on device".
[[noreturn]] void throwSystemError(int error, const std::string& what) {
  throw std::system_error(error != 0 ? error : EIO, std::generic_category(), what);
}

enum class CopyEnd { Done, ReadShort, WriteFailed };

// Copies `size` bytes from the position of `from` to that of `to` in pieces of 1 MiB: a
// stream whose size is unknown (a pipe) costs no more memory than it holds, and each write is
// large enough for the file system to keep the copy in large blocks of memory, which makes it
// cheaper to write out or drop than a copy made inside the kernel a page at a time. After
// WriteFailed, errno holds the system's reason.
CopyEnd copyBytes(std::FILE* from, std::FILE* to, std::uint32_t size) {
  const std::size_t chunkSize = std::min<std::size_t>(size, kCopyChunk);
  const std::unique_ptr<unsigned char[]> chunk(new unsigned char[chunkSize]);
  for (std::uint32_t left = size; left > 0;) {
    const std::size_t piece = std::min<std::size_t>(left, chunkSize);
    if (!readExactly(from, chunk.get(), piece)) return CopyEnd::ReadShort;
    if (std::fwrite(chunk.get(), 1, piece, to) != piece) return CopyEnd::WriteFailed;
    left -= static_cast<std::uint32_t>(piece);
  }
  return CopyEnd::Done;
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

void checkPresent(swatchbank::ColorDatabaseInterface* database) {
  if (database == nullptr) throw ColorDatabaseExceptions::ColorDatabaseException(3);
}

}  // namespace

// A folder of its own in the temporary folder for one embedded database, "db.cdb" in it.
class PrivateTemporaryFolder {
 public:
  PrivateTemporaryFolder() {
    // Checked before anything is made: past the limit the database library would refuse the
    // path with its "Not a valid parameter", which names neither the folder nor the limit.
    const std::string parent = temporaryFolder();
    if (parent.size() > kTemporaryFolderLimit) throw ProjectLibException(kTemporaryFolderTooLong);
    std::string pattern = parent + "/" + kFolderPattern;
    if (mkdtemp(pattern.data()) == nullptr) {
      const int error = errno;
      const char* fromEnvironment = std::getenv("TMPDIR");
      throwSystemError(
          error,
          "Can't make a temporary folder in " + parent +
              (fromEnvironment != nullptr && fromEnvironment[0] != '\0' ? " ($TMPDIR)" : ""));
    }
    folder_ = pattern;
    file_ = folder_ + "/" + kDatabaseFileName;
    // The database file lives no longer than the save or load: the database library's save
    // into it skips the flushes that make a saved file survive a power cut.
    krx_platform::markScratchFolder(pattern.c_str());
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

void LogData::getFilePathInTempFolder(unsigned capacity, char* path, const char* fileName) {
  if (path == nullptr) throw std::invalid_argument("getFilePathInTempFolder: path is null");
  if (fileName == nullptr) {
    throw std::invalid_argument("getFilePathInTempFolder: fileName is null");
  }
  const std::string folder = temporaryFolder();
  const std::size_t nameLength = std::strlen(fileName);
  if (folder.size() + 1 + nameLength + 1 > capacity) {
    throw ProjectLibException("Temporary file path too long");
  }
  std::memcpy(path, folder.data(), folder.size());
  path[folder.size()] = '/';
  std::memcpy(path + folder.size() + 1, fileName, nameLength + 1);
}

void LogData::writeProjectDatabase(swatchbank::ColorDatabaseInterface* database, std::FILE* file) {
  checkPresent(database);
  const PrivateTemporaryFolder folder;
  database->saveToFile(folder.databaseFile());

  ClosedAtEnd saved(std::fopen(folder.databaseFile(), "rb"));
  if (saved.get() == nullptr) {
    const int error = errno;
    throwSystemError(error,
                     std::string("Can't open temporary database file ") + folder.databaseFile());
  }
  const int size = getFileSize(saved.get());
  unsigned char count[4];
  krx_platform::LittleEndianWriter(count).u32(static_cast<std::uint32_t>(size));
  if (std::fwrite(count, 1, sizeof count, file) != sizeof count) {
    throw std::runtime_error("Incomplete write");
  }
  switch (copyBytes(saved.get(), file, static_cast<std::uint32_t>(size))) {
    case CopyEnd::Done:
      return;
    case CopyEnd::ReadShort:
      throw std::runtime_error("Incomplete read");
    case CopyEnd::WriteFailed:
      throw std::runtime_error("Incomplete write");
  }
}

void LogData::readProjectDatabase(swatchbank::ColorDatabaseInterface* database, std::FILE* file) {
  checkPresent(database);
  unsigned char count[4];
  if (!readExactly(file, count, sizeof count)) throw std::runtime_error("Incomplete read");
  readEmbeddedDatabase(database, file, krx_platform::LittleEndianReader(count).u32());
}

void readEmbeddedDatabase(swatchbank::ColorDatabaseInterface* database, std::FILE* file,
                          std::uint32_t size, EmbeddedDatabaseBytes* bytes) {
  // A count that promises more than the file holds is refused before anything is made for it.
  if (krx_platform::fewerBytesLeftThan(file, size)) throw std::runtime_error("Incomplete read");

  auto folder = std::make_unique<PrivateTemporaryFolder>();
  const long position = std::ftell(file);
  if (loadThroughPipe(database, file, size, folder->databaseFile())) {
    if (bytes != nullptr) {
      bytes->file_ = file;
      bytes->offset_ = position;
      bytes->size_ = size;
      bytes->copy_.reset();
    }
    return;
  }
  const int fd = open(folder->databaseFile(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ClosedAtEnd copy(fd < 0 ? nullptr : fdopen(fd, "wb"));
  if (copy.get() == nullptr) {
    const int error = errno;
    if (fd >= 0) close(fd);
    throwSystemError(error,
                     std::string("Can't open temporary database file ") + folder->databaseFile());
  }
  // A temporary folder that is full, or a file size limit, stops the copy.
  const CopyEnd end = copyBytes(file, copy.get(), size);
  if (end == CopyEnd::ReadShort) throw std::runtime_error("Incomplete read");
  if (end == CopyEnd::WriteFailed || !copy.close()) {
    const int error = errno;
    throwSystemError(error,
                     std::string("Can't write temporary database file ") + folder->databaseFile());
  }
  database->loadFromFile(folder->databaseFile());
  if (bytes != nullptr) {
    bytes->file_ = nullptr;
    bytes->copy_ = std::move(folder);
  }
}

EmbeddedDatabaseBytes::EmbeddedDatabaseBytes() = default;
EmbeddedDatabaseBytes::~EmbeddedDatabaseBytes() = default;

void EmbeddedDatabaseBytes::loadInto(swatchbank::ColorDatabaseInterface* database) const {
  if (copy_ != nullptr) {
    database->loadFromFile(copy_->databaseFile());
    return;
  }
  const long position = std::ftell(file_);
  if (position < 0 || std::fseek(file_, offset_, SEEK_SET) != 0) {
    throw std::runtime_error("Incomplete read");
  }
  // The caller's stream is left where the project's reading left it, whether or not the
  // database loads.
  try {
    readEmbeddedDatabase(database, file_, size_);
  } catch (...) {
    std::fseek(file_, position, SEEK_SET);
    throw;
  }
  std::fseek(file_, position, SEEK_SET);
}

}  // namespace krx520_interface_project_lib
