// ColorXYZ::loadHunterLabConversionParameters: the Hunter Lab parameters text file.
//
//   <title line, ignored>
//   <label> <X scale> <Y scale> <Z scale>
//   <label> <X offset> <Y offset> <Z offset>
//
// Labels carry no meaning; words and numbers are separated by any white space, line ends
// (LF or CRLF) included. Numbers are single precision, as the format defines them: a number
// keeps only the value a float gives it.

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "huemetry/ColorXYZ.h"
#include "platform/ReadingFile.h"

namespace huemetry {

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Longest word kept; a longer one is read to its end but can only be a label.
constexpr int kWordCapacity = 64;

// Skips the rest of the current line; false when the file ended before any character.
bool skipLine(std::FILE* file) {
  int c = std::getc(file);
  if (c == EOF) return false;
  while (c != '\n' && c != EOF) c = std::getc(file);
  return true;
}

// Reads the next white-space-delimited word into `word` (at most kWordCapacity - 1 characters
// kept, the rest consumed); `complete` is false when it was longer. False at the end of file.
bool readWord(std::FILE* file, char (&word)[kWordCapacity], bool& complete) {
  int c = std::getc(file);
  while (c != EOF && std::isspace(static_cast<unsigned char>(c))) c = std::getc(file);
  if (c == EOF) return false;
  int length = 0;
  complete = true;
  for (; c != EOF && !std::isspace(static_cast<unsigned char>(c)); c = std::getc(file)) {
    if (length < kWordCapacity - 1) {
      word[length++] = static_cast<char>(c);
    } else {
      complete = false;
    }
  }
  word[length] = '\0';
  return true;
}

bool readLabel(std::FILE* file) {
  char word[kWordCapacity];
  bool complete;
  return readWord(file, word, complete);
}

// A whole word that is a finite single-precision number.
bool readNumber(std::FILE* file, double& value) {
  char word[kWordCapacity];
  bool complete;
  if (!readWord(file, word, complete) || !complete) return false;
  char* end = nullptr;
  const float number = std::strtof(word, &end);
  if (end == word || *end != '\0' || !std::isfinite(number)) return false;
  value = number;
  return true;
}

bool readTriple(std::FILE* file, double (&values)[3]) {
  return readLabel(file) && readNumber(file, values[0]) && readNumber(file, values[1]) &&
         readNumber(file, values[2]);
}

}  // namespace

void ColorXYZ::loadHunterLabConversionParameters(const char* path) {
  std::printf("Load HunterLab XYZ conversion parameters from file \"%s\"\n",
              path != nullptr ? path : "");
  // A folder at the path is a file that cannot be opened, as a missing one is.
  File file(path != nullptr ? krx_platform::openForReading(path, "r") : nullptr, &std::fclose);
  if (!file) throw std::invalid_argument("Can't open HunterLab conversione parameters file");

  // Everything is read and checked before anything is stored, so that a bad file leaves the
  // parameters in use untouched; a zero scale would divide by zero on the way back to XYZ.
  HunterLabConversionParameters loaded{};
  const bool complete = skipLine(file.get()) && readTriple(file.get(), loaded.scale) &&
                        readTriple(file.get(), loaded.offset);
  if (!complete || loaded.scale[0] == 0 || loaded.scale[1] == 0 || loaded.scale[2] == 0) {
    throw std::invalid_argument(
        "HunterLab conversion parameters file needs a title line, then a label and three "
        "non-zero scales, then a label and three offsets");
  }
  hunterLabConversionParameters_ = loaded;
}

}  // namespace huemetry
