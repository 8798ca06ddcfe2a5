#include "FormulationFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/FileReplacement.h"
#include "platform/ReadingFile.h"

namespace blendstore {

FileForm formOf(const std::string& fileName) {
  const std::string ending = fileName.size() >= 3 ? fileName.substr(fileName.size() - 3) : "";
  if (ending == "csv" || ending == "CSV") return FileForm::Text;
  if (ending == "bin" || ending == "BIN") return FileForm::Binary;
  throw std::invalid_argument("Formulation database file \"" + fileName +
                              "\": the name must end in csv or CSV (text) or bin or BIN (binary)");
}

namespace {

[[noreturn]] void fileFailure(const std::string& fileName, const char* what, int error) {
  std::string text = "Formulation database file \"" + fileName + "\": " + what;
  if (error != 0) text += std::string(" (") + std::strerror(error) + ")";
  throw std::runtime_error(text);
}

}  // namespace

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

ByteStore readWholeFile(const std::string& fileName) {
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(krx_platform::openForReading(fileName.c_str(), "rb"));
  if (!file) fileFailure(fileName, "can't be opened for reading", errno);
  // Straight from the descriptor into a buffer of the file's size and one byte more, which
  // tells whether the file holds more than that (it grew, or its size is unknown, as a pipe's);
  // then it goes on in steps until the end.
  const int fd = fileno(file.get());
  struct stat info {};
  std::size_t expected = 0;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    expected = static_cast<std::size_t>(info.st_size);
  }
  ByteStore bytes;
  bytes.growUnfilled(expected + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.growUnfilled(got + (1 << 16));
    const ssize_t read = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) fileFailure(fileName, "can't be read", errno);
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  bytes.truncate(got);
  return bytes;
}

void writeWholeFile(const std::string& fileName, const std::string& bytes) {
  errno = 0;
  switch (krx_platform::replaceFileContents(
      fileName.c_str(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())) {
    case krx_platform::FileReplacementStatus::Ok:
      return;
    case krx_platform::FileReplacementStatus::CannotOpen:
      fileFailure(fileName, "can't be opened for writing", errno);
    case krx_platform::FileReplacementStatus::WriteFailed:
    case krx_platform::FileReplacementStatus::CloseFailed:
      fileFailure(fileName, "can't be written", errno);
  }
  fileFailure(fileName, "can't be written", 0);
}

}  // namespace blendstore
