#pragma once
// Reads a text import one line at a time, in a single pass over the file. A line ends with
// LF or CR LF (files written on Windows), and no line of the format may be longer than
// fits in the importer's 255-character line, its line break counted as one character.

#include <cstddef>
#include <cstdio>
#include <string_view>
#include <vector>

namespace swatchbank {

class ImportLineReader {
 public:
  // Characters of a line, its line break not counted.
  static constexpr std::size_t kMaxLineLength = 254;

  enum class Status { Line, End, TooLong, ReadError };

  // Reads from `file`, which stays the caller's to close.
  explicit ImportLineReader(std::FILE* file);

  // On Line, `line` holds the next line without its line break, valid until the next call.
  // The last line of a file needs no line break.
  Status next(std::string_view& line);

 private:
  bool refill();

  std::FILE* file_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  bool failed_ = false;
};

}  // namespace swatchbank
