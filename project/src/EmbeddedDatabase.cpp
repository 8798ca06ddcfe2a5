// Embedded color databases. The database library reads and writes files by name only, so each
// database passes through a file "db.cdb" in a temporary folder of its own: made with mode 0700
// for one save or load, so that concurrent saves and loads never meet and no other user can
// read the database (and its password) or plant a link there, and removed on every path.

#include <fcntl.h>
#include <sys/stat.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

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
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  PrivateTemporaryFolder(const PrivateTemporaryFolder&) = delete;
  PrivateTemporaryFolder& operator=(const PrivateTemporaryFolder&) = delete;

  const char* databaseFile() const { return file_.c_str(); }

 private:
  std::string folder_;
  std::string file_;
};

// Copies `size` bytes from the position of a regular file to `to` inside the kernel (no pass
// through this process's memory) and moves the file's position past them. False, with nothing
// moved, when the file is not a plain one or the kernel cannot copy between the two.
bool copyWithinKernel(std::FILE* from, int to, std::uint32_t size) {
  const int fd = fileno(from);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const long position = std::ftell(from);
  if (position < 0) return false;
  off_t offset = position;
  std::uint32_t left = size;
  while (left > 0) {
    const ssize_t copied = copy_file_range(fd, &offset, to, nullptr, left, 0);
    if (copied <= 0) {
      if (copied < 0 && errno == EINTR) continue;
      if (left == size) return false;  // nothing copied: the caller copies by hand
      break;
    }
    left -= static_cast<std::uint32_t>(copied);
  }
  // The stream's own read-ahead is dropped by the seek.
  if (std::fseek(from, position + static_cast<long>(size - left), SEEK_SET) != 0 || left > 0) {
    throw std::runtime_error("Incomplete read");
  }
  return true;
}

void checkPresent(swatchbank::ColorDatabaseInterface* database) {
  if (database == nullptr) throw ColorDatabaseExceptions::ColorDatabaseException(3);
}

}  // namespace

void LogData::getFilePathInTempFolder(unsigned capacity, char* path, const char* fileName) {
  if (path == nullptr || fileName == nullptr) {
    throw ProjectLibException("Temporary file path too long");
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

  std::FILE* saved = std::fopen(folder.databaseFile(), "rb");
  if (saved == nullptr) throw ProjectLibException("Can't open temporary database file");
  // The database file goes over in pieces: a copy, without a second buffer of its whole size.
  const char* failure = nullptr;
  try {
    const int size = getFileSize(saved);
    unsigned char count[4];
    krx_platform::LittleEndianWriter(count).u32(static_cast<std::uint32_t>(size));
    if (std::fwrite(count, 1, sizeof count, file) != sizeof count) failure = "Incomplete write";
    std::vector<unsigned char> chunk(std::min<std::size_t>(size, kCopyChunk));
    for (std::size_t left = size; left > 0 && failure == nullptr;) {
      const std::size_t piece = std::min(left, chunk.size());
      if (!readExactly(saved, chunk.data(), piece)) {
        failure = "Incomplete read";
      } else if (std::fwrite(chunk.data(), 1, piece, file) != piece) {
        failure = "Incomplete write";
      }
      left -= piece;
    }
  } catch (...) {
    std::fclose(saved);
    throw;
  }
  std::fclose(saved);
  if (failure != nullptr) throw std::runtime_error(failure);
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
  const int fd = open(folder.databaseFile(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  std::FILE* copy = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (copy == nullptr) {
    if (fd >= 0) close(fd);
    throw ProjectLibException("Can't open temporary database file");
  }
  const char* failure = nullptr;
  if (copyWithinKernel(file, fileno(copy), size)) {
    if (std::fclose(copy) != 0) throw std::runtime_error("Incomplete write");
    database->loadFromFile(folder.databaseFile());
    return;
  }
  // In pieces, so that a stream whose size is unknown (a pipe) costs no more than it holds.
  std::vector<unsigned char> chunk(std::min<std::size_t>(size, kCopyChunk));
  for (std::uint32_t left = size; left > 0 && failure == nullptr;) {
    const std::size_t piece = std::min<std::size_t>(left, chunk.size());
    if (!readExactly(file, chunk.data(), piece)) {
      failure = "Incomplete read";
    } else if (std::fwrite(chunk.data(), 1, piece, copy) != piece) {
      failure = "Incomplete write";
    }
    left -= static_cast<std::uint32_t>(piece);
  }
  if (std::fclose(copy) != 0 && failure == nullptr) failure = "Incomplete write";
  if (failure != nullptr) throw std::runtime_error(failure);

  database->loadFromFile(folder.databaseFile());
}

}  // namespace krx520_interface_project_lib
