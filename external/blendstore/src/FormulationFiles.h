#pragma once
// Files of a formulation database: which form a name selects, reading and saving within the
// size a file may have, the printed table and the export to a color database.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "ByteStore.h"
#include "FormulationContent.h"
#include "swatchbank/ColorDatabaseInterface.h"

namespace blendstore {

enum class FileForm { Text, Binary };

// By the name's last three characters, "csv"/"CSV" or "bin"/"BIN"; any other ending throws
// std::invalid_argument.
FileForm formOf(const std::string& fileName);

// A file opened for one load and read from its start, never past kLargestFile bytes: a regular
// file that reports more is refused at once, anything else (a pipe, a device) once it has
// given more. Every failure is a std::runtime_error that names the file.
class FileReading {
 public:
  explicit FileReading(const std::string& fileName);
  ~FileReading();
  FileReading(const FileReading&) = delete;
  FileReading& operator=(const FileReading&) = delete;

  // The size a regular file reports; 0 for anything else.
  std::size_t reportedSize() const { return reportedSize_; }
  // Fills up to `room` bytes at `into` and answers how many, fewer only at the end.
  std::size_t read(char* into, std::size_t room);

 private:
  std::string fileName_;
  std::FILE* file_;
  std::size_t reportedSize_ = 0;
  std::size_t total_ = 0;
};

// The whole file's bytes (FileReading's rules).
ByteStore readWholeFile(const std::string& fileName);

// Puts `bytes` in place of the file whole, or throws std::runtime_error and leaves it as it was.
void writeWholeFile(const std::string& fileName, const std::string& bytes);

// The std::runtime_error of a save whose form would pass kLargestFile.
[[noreturn]] void refuseTooLargeSave(const std::string& fileName);

// Writes the table print() shows to `to` as it is made, every name and text escaped for a
// terminal; what it holds meanwhile does not grow with the table.
void printTable(const detail::FormulationContent& content, std::FILE* to);

// std::length_error naming both numbers, before anything is made, for more colors than a
// color database holds.
swatchbank::ColorDatabaseInterface* makeColorDatabase(const detail::FormulationContent& content);

}  // namespace blendstore
