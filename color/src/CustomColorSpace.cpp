#include "huemetry/CustomColorSpace.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ConversionFormulas.h"
#include "huemetry/Colors.h"

namespace huemetry {

namespace {

const std::string kSourceColorSpaceKeyword = "SOURCE_COLOR_SPACE";
const std::string kColorSpaceNameKeyword = "COLOR_SPACE_NAME";
const std::string kCoordinateConversionKeyword = "COORDINATE_CONVERSION";
const std::string kCoordinatesMinKeyword = "COORDINATES_MIN";
const std::string kCoordinatesMaxKeyword = "COORDINATES_MAX";
const std::string kCoordinatesNameKeyword = "COORDINATES_NAME";

// The rest of the current line. A carriage return before the line feed belongs to the line end,
// so files written with CR LF line ends read like the others.
std::string restOfLine(std::istream& file) {
  std::string line;
  std::getline(file, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// The one character that separates a keyword from the text behind it; a CR LF line end counts
// as one character here too.
void skipSeparator(std::istream& file) {
  if (file.get() == '\r' && file.peek() == '\n') file.get();
}

// Pieces of a coordinate line split at space characters only, empty pieces dropped.
std::vector<std::string> piecesOf(const std::string& line) {
  std::vector<std::string> pieces;
  std::string::size_type start = 0;
  while (start < line.size()) {
    const std::string::size_type end = std::min(line.find(' ', start), line.size());
    if (end > start) pieces.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// A limit as the standard conversion reads it: leading blanks skipped, the longest number taken,
// the rest ignored. A piece that begins with no number, or a number beyond the range of a
// double, is refused naming the keyword and the piece; a number too small for a normal double
// is no error and keeps what the conversion makes of it (1e-320 stays 1e-320).
double limitValue(const std::string& keyword, const std::string& piece) {
  const char* start = piece.c_str();
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(start, &end);
  const bool overflow = errno == ERANGE && std::fabs(value) > 1.0;
  if (end == start || overflow) {
    throw std::invalid_argument("Not a valid limit in custom color space file (" + keyword + " " +
                                piece + ")");
  }
  return value;
}

bool isThresholdCoordinate(ThresholdCoordinate coordinate) {
  return static_cast<std::uint32_t>(coordinate) <= static_cast<std::uint32_t>(NONE);
}

}  // namespace

CustomColorSpace::CustomColorSpace() { clear(); }

CustomColorSpace::CustomColorSpace(CustomColorSpace&& other)
    : sourceColorSpace_(other.sourceColorSpace_),
      name_(std::move(other.name_)),
      totCoordinates_(other.totCoordinates_),
      formulas_(std::move(other.formulas_)) {
  for (unsigned k = 0; k < kThresholdCount; ++k) {
    thresholdLimits_[k] = other.thresholdLimits_[k];
    thresholdCoordinateNames_[k] = std::move(other.thresholdCoordinateNames_[k]);
  }
  for (unsigned k = 0; k < kFormulaCount; ++k) {
    conversionExpressions_[k] = std::move(other.conversionExpressions_[k]);
  }
  other.clear();
}

CustomColorSpace& CustomColorSpace::operator=(CustomColorSpace&& other) {
  if (this != &other) {
    sourceColorSpace_ = other.sourceColorSpace_;
    name_ = std::move(other.name_);
    for (unsigned k = 0; k < kThresholdCount; ++k) {
      thresholdLimits_[k] = other.thresholdLimits_[k];
      thresholdCoordinateNames_[k] = std::move(other.thresholdCoordinateNames_[k]);
    }
    for (unsigned k = 0; k < kFormulaCount; ++k) {
      conversionExpressions_[k] = std::move(other.conversionExpressions_[k]);
    }
    totCoordinates_ = other.totCoordinates_;
    formulas_ = std::move(other.formulas_);
    other.clear();
  }
  return *this;
}

CustomColorSpace::~CustomColorSpace() = default;

void CustomColorSpace::clear() {
  sourceColorSpace_ = static_cast<ColorSpace>(0);
  name_.clear();
  for (unsigned k = 0; k < kThresholdCount; ++k) {
    thresholdLimits_[k] = ThresholdLimit{0.0, 0.0};
    thresholdCoordinateNames_[k].clear();
  }
  for (unsigned k = 0; k < kFormulaCount; ++k) conversionExpressions_[k] = "0";
  totCoordinates_ = 0;
  // No formula is loaded, so no conversion evaluates one.
  formulas_.reset();
}

void CustomColorSpace::loadSettings(const char* path) {
  clear();
  std::ifstream file;
  if (path != nullptr) file.open(path);
  if (!file.is_open()) throw std::invalid_argument("Can't open custom color space file");
  try {
    readSettings(file);
  } catch (...) {
    // The space keeps what was read; its conversions must then run the formulas read so far.
    // The file's error is the one the caller hears: should compiling fail as well, the space
    // holds no compiled formula, and its conversions say so.
    try {
      compileConversionExpressions();
    } catch (...) {
      formulas_.reset();
    }
    throw;
  }
  // A path that opens but cannot be read (a folder, a read error) is no file to load.
  if (file.bad()) {
    clear();
    throw std::invalid_argument("Can't open custom color space file");
  }
  populateLimitsAndThresholdNames();
  file.close();
  compileConversionExpressions();
  testConversionExpressions();
}

void CustomColorSpace::readSettings(std::istream& file) {
  std::string word;
  while (file >> word) {
    if (word[0] == '#') {
      file.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    } else if (word == kSourceColorSpaceKeyword) {
      int space = 0;
      if (!(file >> space) || space < CIE_XYZ || space > YUV) {
        throw std::invalid_argument("Not a valid source color space");
      }
      sourceColorSpace_ = static_cast<ColorSpace>(space);
    } else if (word == kColorSpaceNameKeyword) {
      skipSeparator(file);
      name_ = restOfLine(file);
    } else if (word == kCoordinateConversionKeyword) {
      if (totCoordinates_ == kFormulaCount) {
        throw std::invalid_argument("Too many conversion formulas in custom color space file");
      }
      conversionExpressions_[totCoordinates_] = restOfLine(file);
      ++totCoordinates_;
    } else if (word == kCoordinatesMinKeyword || word == kCoordinatesMaxKeyword ||
               word == kCoordinatesNameKeyword) {
      const std::vector<std::string> pieces = piecesOf(restOfLine(file));
      if (pieces.size() > kThresholdCount) {
        throw std::invalid_argument("Too many values in custom color space file (" + word + ")");
      }
      for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (word == kCoordinatesNameKeyword) {
          thresholdCoordinateNames_[k] = pieces[k];
        } else if (word == kCoordinatesMinKeyword) {
          thresholdLimits_[k].min = limitValue(word, pieces[k]);
        } else {
          thresholdLimits_[k].max = limitValue(word, pieces[k]);
        }
      }
    } else {
      throw std::invalid_argument("Not valid code found in custom color space file (" + word + ")");
    }
  }
}

// Each coordinate's difference may span twice the coordinate's larger bound either way; the
// total difference spans the widest of them. The file's own entries 3 to 6 are overwritten.
void CustomColorSpace::populateLimitsAndThresholdNames() {
  double largest = 0.0;
  for (unsigned k = 0; k < 3; ++k) {
    const ThresholdLimit& coordinate = thresholdLimits_[k];
    const double m = coordinate.max > coordinate.min ? coordinate.max : coordinate.min;
    thresholdLimits_[k + 3] = ThresholdLimit{-2.0 * m, 2.0 * m};
    thresholdCoordinateNames_[k + 3] = "d" + thresholdCoordinateNames_[k];
    if (std::fabs(-2.0 * m) > largest) largest = std::fabs(-2.0 * m);
    if (std::fabs(2.0 * m) > largest) largest = std::fabs(2.0 * m);
  }
  thresholdLimits_[TOTAL_DIFFERENCE] = ThresholdLimit{0.0, largest};
  thresholdCoordinateNames_[TOTAL_DIFFERENCE] = "dE";
}

void CustomColorSpace::compileConversionExpressions() {
  formulas_ = std::make_shared<const ConversionFormulas>(conversionExpressions_);
}

// Every slot, loaded or not, at (1, 1, 1): a formula that cannot be evaluated is reported now,
// with its number. Values that are not finite are no failure.
void CustomColorSpace::testConversionExpressions() const {
  double values[kFormulaCount];
  for (unsigned slot = 0; slot < kFormulaCount; ++slot) {
    std::string failure = formulas_->failure(slot);
    if (failure.empty()) {
      try {
        formulas_->evaluate(slot + 1, 1.0, 1.0, 1.0, values);
      } catch (const std::exception& e) {
        failure = e.what();
      }
    }
    if (!failure.empty()) {
      throw std::invalid_argument("Conversion formula " + std::to_string(slot + 1) +
                                  " exception: " + failure);
    }
  }
}

ColorGeneric CustomColorSpace::fromXYZ(const ColorXYZ& xyz) const {
  switch (sourceColorSpace_) {
    case CIE_XYZ:
      return fromSourceColor(xyz.toGeneric());
    case CIE_LAB:
      return fromSourceColor(xyz.toLab().toGeneric());
    case HUNTER_LAB:
      return fromSourceColor(xyz.toHunterLab().toGeneric());
    case CIE_LUV:
      return fromSourceColor(xyz.toLuv().toGeneric());
    case CIE_LCH:
      return fromSourceColor(xyz.toLCh().toGeneric());
    case SRGB:
      return fromSourceColor(xyz.toRGB(RGB_SPACE_SRGB).toGeneric());
    case YXY:
      return fromSourceColor(xyz.toYxy().toGeneric());
    case YUV:
      return fromSourceColor(xyz.toYUV(RGB_SPACE_SRGB).toGeneric());
    default:
      throw std::invalid_argument("Not a valid source color space");
  }
}

ColorGeneric CustomColorSpace::fromSourceColor(const ColorGeneric& source) const {
  double values[kFormulaCount] = {0.0, 0.0, 0.0};
  if (totCoordinates_ > 0) {
    // Only a load whose compile failed outright leaves formulas without their compiled form.
    if (!formulas_) throw std::invalid_argument("Can't process expression");
    formulas_->evaluate(totCoordinates_, source.component1, source.component2, source.component3,
                        values);
  }
  return ColorGeneric(values[0], values[1], values[2]);
}

ColorGeneric CustomColorSpace::toSourceColor(const ColorGeneric&) const {
  throw std::runtime_error("Can't convert back to source color space");
}

ColorXYZ CustomColorSpace::toXYZ(const ColorGeneric&, const ColorIlluminantObserver&) const {
  throw std::runtime_error("Can't convert back to source color space");
}

std::string CustomColorSpace::name() const { return name_; }

ColorSpace CustomColorSpace::sourceColorSpace() const { return sourceColorSpace_; }

unsigned CustomColorSpace::totCoordinates() const { return totCoordinates_; }

ThresholdLimit CustomColorSpace::getThresholdLimit(ThresholdCoordinate coordinate) const {
  return isThresholdCoordinate(coordinate) ? thresholdLimits_[coordinate] : ThresholdLimit{};
}

const char* CustomColorSpace::getThresholdCoordinateName(ThresholdCoordinate coordinate) const {
  return isThresholdCoordinate(coordinate) ? thresholdCoordinateNames_[coordinate].c_str() : "";
}

}  // namespace huemetry
