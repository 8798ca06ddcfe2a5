#include "huemetry/TemperatureDriftParameters.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CalibrationErrorTexts.h"
#include "DefaultTemperatureDriftTable.h"
#include "platform/FileReplacement.h"
#include "platform/ReadingFile.h"

namespace huemetry {

namespace errors = calibration_errors;

namespace {

constexpr unsigned int kCapacity = TemperatureDriftParameters::kLutCapacity;

bool rowCountInRange(unsigned int n) { return n >= 1 && n <= kCapacity; }

// --- Reading the drift table file -----------------------------------------------------------
// The file is a sequence of words and numbers separated by any white space, line ends included.
// Every token is bounded, so that neither a long word nor a long number is cut and its rest
// read as the next token.

constexpr std::size_t kMaxWordLength = 127;
constexpr std::size_t kMaxNumberLength = 63;
// No table comes near this many bytes (the exporter writes under 10 KB for the largest), so a
// file that never ends, such as a link to /dev/zero, is refused here instead of read forever.
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 20;

// The file's characters, at most kMaxFileBytes of them; past that the file is refused.
class DriftFileReader {
 public:
  explicit DriftFileReader(std::FILE* file) : file_(file) {}
  int get() {
    if (read_ == kMaxFileBytes) throw errors::kInvalidDriftFile;
    ++read_;
    return std::fgetc(file_);
  }

 private:
  std::FILE* file_;
  std::size_t read_ = 0;
};

bool isSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The next token into `token`; false at the end of the file. A token longer than `maxLength`
// throws `tooLong`.
bool readToken(DriftFileReader& file, std::size_t maxLength, const char* tooLong,
               std::string& token) {
  token.clear();
  int c = file.get();
  while (c != EOF && isSpace(c)) c = file.get();
  while (c != EOF && !isSpace(c)) {
    if (token.size() == maxLength) throw tooLong;
    token.push_back(static_cast<char>(c));
    c = file.get();
  }
  return !token.empty();
}

void skipLine(DriftFileReader& file) {
  int c = file.get();
  while (c != EOF && c != '\n') c = file.get();
}

// A whole token as a signed 32-bit integer, as "%d" writes it.
bool parseInt32(const std::string& token, std::int32_t& value) {
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(token.c_str(), &end, 10);
  if (end == token.c_str() || *end != '\0' || errno == ERANGE) return false;
  if (parsed < INT32_MIN || parsed > INT32_MAX) return false;
  value = static_cast<std::int32_t>(parsed);
  return true;
}

// A whole token as a finite real number.
bool parseFinite(const std::string& token, double& value) {
  char* end = nullptr;
  value = std::strtod(token.c_str(), &end);
  return end != token.c_str() && *end == '\0' && std::isfinite(value);
}

// `value` printed with the one-value printf `format`, however long that makes it.
template <typename Value>
std::string formatted(const char* format, Value value) {
  const int length = std::snprintf(nullptr, 0, format, value);
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, format, value);
  return text;
}

// Closes the file on every way out of the reader.
class FileCloser {
 public:
  explicit FileCloser(std::FILE* file) : file_(file) {}
  ~FileCloser() { std::fclose(file_); }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  std::FILE* file_;
};

}  // namespace

TemperatureDriftLUTBounds::TemperatureDriftLUTBounds() : minTemperature(0.0), maxTemperature(0.0) {}

TemperatureDriftParameters::TemperatureDriftParameters() : lut{}, totLUTEntries(0), lutBounds() {
  setTemperatureDriftLUT(const_cast<double*>(&kDefaultTemperatureDriftLUT[0][0]),
                         kDefaultTemperatureDriftRows);
}

TemperatureDriftParameters::TemperatureDriftParameters(double* rows, unsigned int n)
    : lut{}, totLUTEntries(0), lutBounds() {
  setTemperatureDriftLUT(rows, n);
}

TemperatureDriftParameters::TemperatureDriftParameters(TemperatureDriftLUTBounds bounds,
                                                       unsigned int n)
    : lut{}, totLUTEntries(n), lutBounds(bounds) {
  if (!rowCountInRange(n)) throw errors::kInvalidStepNumber;
  setTemperatureStepsGivenLUTBounds();
}

void TemperatureDriftParameters::setTemperatureDriftLUT(double* rows, unsigned int n) {
  if (!rowCountInRange(n)) throw errors::kInvalidStepNumber;
  // The rows may be this table's own, moved by a row or more.
  std::memmove(lut, rows, sizeof(double) * 4 * n);
  totLUTEntries = n;
  lutBounds.minTemperature = lut[0][0];
  lutBounds.maxTemperature = lut[n - 1][0];
}

// The step divides the span by the row count, not by the number of intervals, so the last row
// lies one step below the upper bound: the tables stored in devices are laid out this way.
void TemperatureDriftParameters::setTemperatureStepsGivenLUTBounds() {
  const double step = (lutBounds.maxTemperature - lutBounds.minTemperature) / totLUTEntries;
  for (unsigned int i = 0; i < totLUTEntries; ++i) {
    lut[i][0] = lutBounds.minTemperature + i * step;
  }
}

void TemperatureDriftParameters::computeTemperatureIndex(double temperature, unsigned int& lower,
                                                         unsigned int& upper) const {
  const unsigned int n = totLUTEntries;
  if (!rowCountInRange(n)) throw errors::kInvalidStepNumber;
  if (std::isnan(temperature)) throw errors::kInvalidTemperature;
  const double minimum = lutBounds.minTemperature;
  // Both comparisons are strict: a temperature equal to a bound is bracketed below.
  if (minimum > temperature) {
    lower = upper = 0;
  } else if (temperature > lutBounds.maxTemperature) {
    lower = upper = n - 1;
  } else {
    const double offset = temperature - minimum;
    // Bounds wider than the rows in use (or not numbers) would put the lower row past them.
    if (!(offset < n)) throw errors::kTemperatureOutsideLUT;
    lower = static_cast<unsigned int>(std::floor(offset));
    upper = static_cast<unsigned int>(std::floor(temperature - minimum + 1.0));
    if (upper >= n) upper = n - 1;
  }
}

// Straight line through two points: s = (y1 - y0) / (x1 - x0), then y0 - s*x0 + s*x, evaluated
// in that order so that results match the devices' own interpolation.
double TemperatureDriftParameters::interpolateValues(double x0, double y0, double x1, double y1,
                                                     double x) {
  const double slope = (y1 - y0) / (x1 - x0);
  return y0 - slope * x0 + slope * x;
}

ColorGeneric TemperatureDriftParameters::getTemperatureDriftScalingFactor(
    double temperature) const {
  unsigned int lower = 0;
  unsigned int upper = 0;
  computeTemperatureIndex(temperature, lower, upper);
  if (lower == upper) return ColorGeneric(lut[lower][1], lut[lower][2], lut[lower][3]);
  // A row's temperature comes from its index; the temperature column is not read.
  const double x0 = lutBounds.minTemperature + lower;
  const double x1 = lutBounds.minTemperature + upper;
  return ColorGeneric(interpolateValues(x0, lut[lower][1], x1, lut[upper][1], temperature),
                      interpolateValues(x0, lut[lower][2], x1, lut[upper][2], temperature),
                      interpolateValues(x0, lut[lower][3], x1, lut[upper][3], temperature));
}

void TemperatureDriftParameters::setTemperatureDriftLUT(const char* path) {
  // A folder at the path is a file that cannot be opened, as a missing one is.
  std::FILE* file = krx_platform::openForReading(path, "r");
  if (file == nullptr) throw errors::kCantOpenDriftFile;
  FileCloser closer(file);
  DriftFileReader in(file);

  skipLine(in);  // the title, whatever it says
  std::string token;
  std::int32_t steps = 0;
  if (!readToken(in, kMaxWordLength, errors::kInvalidDriftFile, token) ||
      !readToken(in, kMaxNumberLength, errors::kInvalidStepNumber, token) ||
      !parseInt32(token, steps) || steps < 1 || steps > static_cast<std::int32_t>(kCapacity)) {
    throw errors::kInvalidStepNumber;
  }
  double scale = 0.0;
  if (!readToken(in, kMaxWordLength, errors::kInvalidDriftFile, token) ||
      !readToken(in, kMaxNumberLength, errors::kInvalidScale, token) ||
      !parseFinite(token, scale) || scale == 0.0) {
    throw errors::kInvalidScale;
  }

  const unsigned int n = static_cast<unsigned int>(steps);
  double rows[kCapacity][4];
  for (unsigned int i = 0; i < n; ++i) {
    if (!readToken(in, kMaxNumberLength, errors::kInvalidDriftFile, token) ||
        !parseFinite(token, rows[i][0])) {
      throw errors::kInvalidDriftFile;
    }
    for (int c = 1; c <= 3; ++c) {
      std::int32_t count = 0;
      if (!readToken(in, kMaxNumberLength, errors::kInvalidDriftFile, token) ||
          !parseInt32(token, count)) {
        throw errors::kInvalidDriftFile;
      }
      rows[i][c] = static_cast<double>(count) / scale;
    }
  }

  std::memcpy(lut, rows, sizeof(double) * 4 * n);
  totLUTEntries = n;
  lutBounds.minTemperature = lut[0][0];
  lutBounds.maxTemperature = lut[n - 1][0];
}

void TemperatureDriftParameters::exportTemperatureDriftLUT(const char* path, double scale) const {
  const unsigned int n = totLUTEntries;
  if (!rowCountInRange(n)) throw errors::kInvalidStepNumber;
  if (path == nullptr) throw errors::kCantOpenDriftFile;
  // The whole file is made and checked in memory first: a refused table writes nothing, and
  // only a complete file takes the place of the one at the path.
  const std::string scaleText = formatted("%10.1f", scale);
  const double scaleAsRead = std::strtod(scaleText.c_str(), nullptr);
  if (scaleText.size() > kMaxNumberLength || !std::isfinite(scaleAsRead) || scaleAsRead == 0.0) {
    throw errors::kInvalidScale;
  }
  std::string text = "TEMPERATURE DRIFT LUT\n" + formatted("STEPS %d\n", static_cast<int>(n)) +
                     "SCALE " + scaleText + "\n";
  for (unsigned int i = 0; i < n; ++i) {
    // The reader takes a number of at most 63 characters: a temperature as large as 1e70
    // prints longer than that.
    const std::string temperature = formatted("%4.1f", lut[i][0]);
    if (!std::isfinite(lut[i][0]) || temperature.size() > kMaxNumberLength) {
      throw errors::kDriftValueOutOfRange;
    }
    text += temperature + "\t";
    for (int c = 1; c <= 3; ++c) {
      const double scaled = std::floor(scale * lut[i][c] + 0.5);
      if (!(scaled >= INT32_MIN && scaled <= INT32_MAX)) throw errors::kDriftValueOutOfRange;
      text += formatted("%d\t", static_cast<int>(scaled));
    }
    text += "\n";
  }

  switch (krx_platform::replaceFileContents(
      path, reinterpret_cast<const unsigned char*>(text.data()), text.size())) {
    case krx_platform::FileReplacementStatus::Ok:
      return;
    case krx_platform::FileReplacementStatus::CannotOpen:
      throw errors::kCantOpenDriftFile;
    case krx_platform::FileReplacementStatus::WriteFailed:
    case krx_platform::FileReplacementStatus::CloseFailed:
      break;
  }
  throw errors::kCantWriteDriftFile;
}

}  // namespace huemetry
