/*
 * Reads and writes the raw bytes of formulation database files and reports every failure as a
 * std::runtime_error naming the file. formOf picks the form from the name. FileReading enforces
 * kLargestFile both when a regular file is opened and as bytes arrive. readWholeFile drives it
 * until a short read marks the end, and saves go out in one call to the platform's file
 * replacement.
 */
#include "FormulationFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "FormulationForms.h"
#include "platform/FileReplacement.h"
#include "platform/ReadingFile.h"

namespace blendstore {

FileForm formOf(const std::string& fileName) {
  // Exact case only: "db.csv" and "DB.CSV" are text, while "db.Csv" and any name shorter than
  // three characters throw.
  const std::string ending = fileName.size() >= 3 ? fileName.substr(fileName.size() - 3) : "";
  if (ending == "csv" || ending == "CSV") return FileForm::Text;
  if (ending == "bin" || ending == "BIN") return FileForm::Binary;
  throw std::invalid_argument("Formulation database file \"" + fileName +
                              "\": the name must end in csv or CSV (text) or bin or BIN (binary)");
}

namespace {

[[noreturn]] void fileFailure(const std::string& fileName, const char* what, int error) {
  std::string text = "Formulation database file \"" + fileName + "\": " + what;
  // Callers zero errno before the call they check, so 0 here means there is no system reason and
  // none is appended.
  if (error != 0) text += std::string(" (") + std::strerror(error) + ")";
  throw std::runtime_error(text);
}

}  // namespace

namespace {

// The limit as messages state it.
const std::string& largestFileText() {
  // With kLargestFile at 256 << 20, this reads "268435456 bytes (256 MiB)".
  static const std::string text =
      std::to_string(kLargestFile) + " bytes (" + std::to_string(kLargestFile >> 20) + " MiB)";
  return text;
}

[[noreturn]] void refuseTooLargeFile(const std::string& fileName) {
  throw std::runtime_error("Formulation database file \"" + fileName + "\": it holds more than " +
                           largestFileText() + ", the most a formulation database file may hold");
}

}  // namespace

void refuseTooLargeSave(const std::string& fileName) {
  throw std::runtime_error("Formulation database file \"" + fileName +
                           "\": the database would take more than " + largestFileText() +
                           " in this form, the most a formulation database file may hold; "
                           "nothing is written");
}

FileReading::FileReading(const std::string& fileName) : fileName_(fileName) {
  errno = 0;
  file_ = krx_platform::openForReading(fileName.c_str(), "rb");
  if (file_ == nullptr) fileFailure(fileName, "can't be opened for reading", errno);
  struct stat info {};
  // Only a regular file with a positive size gives a size to trust; otherwise reportedSize_ stays
  // 0 and the limit is enforced while reading. The file is closed here because a throwing
  // constructor never runs the destructor.
  if (fstat(fileno(file_), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    if (static_cast<std::uintmax_t>(info.st_size) > kLargestFile) {
      std::fclose(file_);
      refuseTooLargeFile(fileName);
    }
    reportedSize_ = static_cast<std::size_t>(info.st_size);
  }
}

FileReading::~FileReading() { std::fclose(file_); }

std::size_t FileReading::read(char* into, std::size_t room) {
  // Straight from the descriptor: one byte past the limit tells that the file holds more.
  room = std::min(room, kLargestFile + 1 - total_);
  const int fd = fileno(file_);
  std::size_t got = 0;
  // Reads straight from the descriptor until room is filled or read returns 0 at the end, retrying
  // when a signal interrupts. Once kLargestFile bytes have come, room is 1: the end returns 0, and
  // one more byte pushes total_ past the limit and throws.
  while (got < room) {
    const ssize_t read = ::read(fd, into + got, room - got);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) fileFailure(fileName_, "can't be read", errno);
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  total_ += got;
  if (total_ > kLargestFile) refuseTooLargeFile(fileName_);
  return got;
}

ByteStore readWholeFile(const std::string& fileName) {
  FileReading file(fileName);
  // Into a store of the file's reported size and one byte more, which tells whether the file
  // holds more than that (it grew, or its size is unknown, as a pipe's); then it goes on,
  // growing the store, until the end.
  ByteStore bytes;
  // Example: a 10-byte file gets an 11-byte store, the read returns 10, fewer than asked, and the
  // store is cut to 10. A pipe reports 0, so its store starts at one byte and then asks for 64 KiB
  // more each time it fills.
  bytes.growUnfilled(file.reportedSize() + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.growUnfilled(std::min(got + (1 << 16), kLargestFile + 1));
    const std::size_t read = file.read(bytes.data() + got, bytes.size() - got);
    got += read;
    if (got < bytes.size()) break;
  }
  bytes.truncate(got);
  return bytes;
}

void writeWholeFile(const std::string& fileName, const std::string& bytes) {
  errno = 0;
  // errno is zeroed so that a failure reports only what the replacement itself set; each failing
  // status throws, since fileFailure does not return.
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
  // Reached only for a status value outside the listed ones.
  fileFailure(fileName, "can't be written", 0);
}

}  // namespace blendstore
