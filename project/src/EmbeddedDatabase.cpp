// Embedded color databases. The database library reads and writes files by name only, so each
// database passes through a file "db.cdb" in a temporary folder of its own: made with mode 0700
// for one save or load, so that concurrent saves and loads never meet and no other user can
// read the database (and its password) or plant a link there, and removed on every path. A load
// from a project on disk hands the bytes over through a pipe linked under that name instead of a
// copy (pipe/DatabasePipe.h).

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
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
#include "platform/LittleEndian.h"
#include "platform/ReadingFile.h"
#include "swatchbank/ColorDatabaseException.h"

namespace krx520_interface_project_lib {

namespace {

constexpr char kDatabaseFileName[] = "db.cdb";
constexpr std::size_t kCopyChunk = 1 << 20;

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

void checkPresent(swatchbank::ColorDatabaseInterface* database) {
  if (database == nullptr) throw ColorDatabaseExceptions::ColorDatabaseException(3);
}

}  // namespace

// A folder of its own in the temporary folder for one embedded database, "db.cdb" in it.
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
    if (fd >= 0) close(fd);
    throw ProjectLibException("Can't open temporary database file");
  }
  copyBytes(file, copy.get(), size);
  if (!copy.close()) throw std::runtime_error("Incomplete write");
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
  readEmbeddedDatabase(database, file_, size_);
  std::fseek(file_, position, SEEK_SET);
}

}  // namespace krx520_interface_project_lib
