#include "CalibrationTargetFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CalibrationErrorTexts.h"
#include "platform/ReadingFile.h"

namespace huemetry {

namespace errors = calibration_errors;

namespace {

constexpr const char* kTargetFileName = "calibrationTarget.ini";

// A target line holds at most 62 characters before its line feed: the format's line buffer is
// 64 bytes, the line feed and a terminating zero included.
constexpr std::size_t kMaxLineLength = 62;

// The most targets a file may hold, and so the longest file: that many lines of the longest
// length, each with a carriage return and a line feed, then a last line without a line feed,
// which is no target.
constexpr unsigned int kMaxTargets = CalibrationData::kTargetCapacity;
constexpr std::size_t kMaxTargetFileSize = kMaxTargets * (kMaxLineLength + 2) + kMaxLineLength + 1;

bool isSeparator(char c) { return c == ',' || c == ' ' || c == '\t'; }

// A token as a decimal number: leading white space skipped, the number ends where it can't go
// on, and a token that doesn't begin with a number is 0.
double tokenValue(const char* begin, const char* end) {
  char text[kMaxLineLength + 1];
  const std::size_t length = static_cast<std::size_t>(end - begin);
  std::memcpy(text, begin, length);
  text[length] = '\0';
  return std::strtod(text, nullptr);
}

// Tokens 4, 5 and 6 of a line (counted from 1) as X, Y, Z; separators are runs of commas,
// blanks and tabs, and any at the start of the line are skipped.
ColorXYZ parseLine(const char* line, std::size_t length) {
  // Read as text: a carriage return before the line feed is not part of the line.
  if (length > 0 && line[length - 1] == '\r') --length;
  if (length > kMaxLineLength) throw errors::kTargetLineTooLong;
  double xyz[3] = {0.0, 0.0, 0.0};
  int token = 0;
  std::size_t i = 0;
  while (token < 6) {
    while (i < length && isSeparator(line[i])) ++i;
    if (i == length) break;
    const std::size_t begin = i;
    while (i < length && !isSeparator(line[i])) ++i;
    ++token;
    if (token >= 4) xyz[token - 4] = tokenValue(line + begin, line + i);
  }
  if (token < 6) throw errors::kTargetLineIncomplete;
  return ColorXYZ(xyz[0], xyz[1], xyz[2], ColorIlluminantObserver(ILLUMINANT_D65, OBSERVER_2_DEG));
}

}  // namespace

bool readTargetFileText(std::string& text) {
  text.clear();
  // A folder at the path is a file that cannot be opened, as a missing one is: no targets.
  std::FILE* file = krx_platform::openForReading(kTargetFileName, "r");
  if (file == nullptr) return false;
  // No more than a file of the most targets can hold is read: a huge file, or a link to an
  // endless device, stops there.
  text.resize(kMaxTargetFileSize + 1);
  const std::size_t got = std::fread(&text[0], 1, text.size(), file);
  text.resize(got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) throw errors::kCantReadTargetFile;
  if (got > kMaxTargetFileSize) {
    // More lines than targets, or a line longer than a target line may be.
    throw countTargetLines(text) > kMaxTargets ? errors::kTooManyTargets
                                               : errors::kTargetLineTooLong;
  }
  return true;
}

unsigned int countTargetLines(const std::string& text) {
  unsigned int count = 0;
  for (char c : text) {
    if (c == '\n') ++count;
  }
  return count;
}

void parseTargetLines(const std::string& text, unsigned int count, ColorXYZ* targets) {
  std::size_t start = 0;
  for (unsigned int i = 0; i < count; ++i) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    targets[i] = parseLine(text.data() + start, end - start);
    start = end + 1;
  }
}

bool loadTargetFile(ColorXYZ* targets, unsigned int capacity, unsigned int& count) {
  count = 0;
  std::string text;
  if (!readTargetFileText(text)) return false;
  const unsigned int lines = countTargetLines(text);
  if (lines > capacity) throw errors::kTooManyTargets;
  parseTargetLines(text, lines, targets);
  count = lines;
  return true;
}

}  // namespace huemetry
