#pragma once
// A color space of the user's own: up to three coordinates, each a formula over the coordinates
// of one built-in source space, shown under the names and threshold limits of its file.

#include <iosfwd>
#include <memory>
#include <string>

#include "huemetry/ColorGeneric.h"
#include "huemetry/ColorIlluminantObserver.h"
#include "huemetry/ColorSpace.h"
#include "huemetry/ColorXYZ.h"
#include "huemetry/HuemetryExport.h"
#include "huemetry/ThresholdCoordinate.h"
#include "huemetry/ThresholdLimit.h"

namespace huemetry {

class ConversionFormulas;

class HUEMETRY_EXPORT CustomColorSpace {
 public:
  // The cleared space: no source space, no name, no formulas, all limits {0, 0}, names empty.
  CustomColorSpace();
  // Copies share the compiled formulas, which no one changes once compiled.
  CustomColorSpace(const CustomColorSpace&) = default;
  CustomColorSpace& operator=(const CustomColorSpace&) = default;
  // The source is left cleared.
  CustomColorSpace(CustomColorSpace&& other);
  CustomColorSpace& operator=(CustomColorSpace&& other);
  ~CustomColorSpace();

  // Clears the space, then reads a custom color space file, word by word:
  //   # comment to the end of the line
  //   SOURCE_COLOR_SPACE <1..8>
  //   COLOR_SPACE_NAME <rest of the line after one separator character>
  //   COORDINATE_CONVERSION <formula over a, b, c: rest of the line>   (at most three)
  //   COORDINATES_MIN | COORDINATES_MAX | COORDINATES_NAME <up to eight pieces split at spaces>
  // then derives the limits and names of the differences and the total difference, and tries
  // every formula once at (1, 1, 1). Throws std::invalid_argument:
  //   "Can't open custom color space file"   (also a folder or a file that can't be read; the
  //                                           space is then cleared)
  //   "Not a valid source color space"
  //   "Not valid code found in custom color space file (<word>)"
  //   "Too many conversion formulas in custom color space file"
  //   "Too many values in custom color space file (<keyword>)"
  //   "Not a valid limit in custom color space file (<keyword> <piece>)"  (no number, or one
  //                                           beyond the range of a double)
  //   "Conversion formula <n> exception: <what the formula's failure said>"
  // A formula is refused by its test when it is longer than 8192 characters, nests brackets
  // deeper than 64, its vectors hold more than 1000 values or it holds a text string (which
  // could grow without bound in a loop); its loops together may run 1,000,000 iterations per
  // evaluation, fewer for a formula whose length times its vectors' values exceeds 100 (10^8 over
  // that product), and each of k loops the k-th root of that. A failed load keeps what it read
  // until the failure; conversions then use the formulas read so far.
  void loadSettings(const char* path);

  // The XYZ in the source space (sources 2 to 5 under the XYZ's own pair, 6 and 8 through sRGB,
  // which throws the character string "Not the default RGB space illuminant" unless the pair's
  // illuminant is D65), then fromSourceColor. Throws std::invalid_argument "Not a valid source
  // color space" when no space is loaded.
  ColorGeneric fromXYZ(const ColorXYZ& xyz) const;
  // Component k is formula k at a, b, c = the source's three components, for each loaded
  // formula; 0 for the others. A formula that does not compile throws std::invalid_argument
  // "Can't process expression". Safe on several threads at once.
  ColorGeneric fromSourceColor(const ColorGeneric& source) const;

  // Custom coordinates have no way back: both throw std::runtime_error
  // "Can't convert back to source color space".
  ColorGeneric toSourceColor(const ColorGeneric& color) const;
  ColorXYZ toXYZ(const ColorGeneric& color,
                 const ColorIlluminantObserver& illuminantObserver) const;

  std::string name() const;
  ColorSpace sourceColorSpace() const;
  unsigned totCoordinates() const;
  // {0, 0} and "" for a coordinate outside the enumeration. The name points into this object
  // and lives while it lives and is not loaded or assigned again.
  ThresholdLimit getThresholdLimit(ThresholdCoordinate coordinate) const;
  const char* getThresholdCoordinateName(ThresholdCoordinate coordinate) const;

 private:
  static constexpr unsigned kThresholdCount = 8;
  static constexpr unsigned kFormulaCount = 3;

  void clear();
  void readSettings(std::istream& file);
  void populateLimitsAndThresholdNames();
  void compileConversionExpressions();
  void testConversionExpressions() const;

  ColorSpace sourceColorSpace_;
  std::string name_;
  ThresholdLimit thresholdLimits_[kThresholdCount];
  std::string thresholdCoordinateNames_[kThresholdCount];
  std::string conversionExpressions_[kFormulaCount];
  unsigned totCoordinates_;
  // The compiled form of conversionExpressions_, made again whenever they change.
  std::shared_ptr<const ConversionFormulas> formulas_;
};

}  // namespace huemetry
