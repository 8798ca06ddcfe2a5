/*
 * Defines the constant threshold tables declared alongside, each pairing a limit array with eight
 * coordinate names, plus the lists of difference-mode and color-space names. The L*a*b*-like
 * classes and the XYZ-like classes each share one limit array, while RGB and yellowness carry
 * their own. Lookups go through thresholdLimitIn and thresholdNameIn, which check the coordinate
 * against the row count before indexing, so a value outside the enumeration cannot read past an
 * array.
 */
#include "ThresholdTables.h"

namespace huemetry {

namespace {

// L*a*b*, LCh, L*u*v* and Hunter Lab share these limits; the LCh rows of C and h are those of
// a* and b*, not ranges of a chroma or an angle.
constexpr std::array<ThresholdLimit, kThresholdCoordinateCount> kLabLikeLimits{
    {{0, 100}, {-128, 127}, {-128, 127}, {-100, 100}, {-256, 256}, {-256, 256}, {0, 100}, {0, 0}}};

// XYZ, Yxy and YUV share these; the YUV rows are on the XYZ scale, not 0 to 255.
constexpr std::array<ThresholdLimit, kThresholdCoordinateCount> kXYZLikeLimits{
    {{0, 100}, {0, 100}, {0, 100}, {-100, 100}, {-100, 100}, {-100, 100}, {0, 100}, {0, 0}}};

}  // namespace

const ThresholdTable kXYZThresholds{kXYZLikeLimits,
                                    {"X", "Y", "Z", "dX", "dY", "dZ", "dE", "NONE"}};

const ThresholdTable kLabThresholds{kLabLikeLimits,
                                    {"L*", "a*", "b*", "dL*", "da*", "db*", "dE*ab", "NONE"}};

const ThresholdTable kLChThresholds{kLabLikeLimits,
                                    {"L*", "C*", "h*", "dL*", "dC*", "dh*", "dE*ab", "NONE"}};

const ThresholdTable kLuvThresholds{kLabLikeLimits,
                                    {"L*", "u*", "v*", "dL*", "du*", "dv*", "dE*ab", "NONE"}};

const ThresholdTable kHunterLabThresholds{kLabLikeLimits,
                                          {"L", "a", "b", "dL", "da", "db", "a/b", "NONE"}};

const ThresholdTable kYxyThresholds{kXYZLikeLimits,
                                    {"Y", "x", "y", "dY", "dx", "dy", "dE", "NONE"}};

// RGB keeps its own limits on the 0 to 255 count scale, with differences of up to ±255, while the
// total difference stays at 0 to 100 like the other classes.
const ThresholdTable kRGBThresholds{
    {{{0, 255}, {0, 255}, {0, 255}, {-255, 255}, {-255, 255}, {-255, 255}, {0, 100}, {0, 0}}},
    {"R", "G", "B", "dR", "dG", "dB", "dE", "NONE"}};

const ThresholdTable kYUVThresholds{kXYZLikeLimits,
                                    {"Y", "U", "V", "dY", "dU", "dV", "dE", "NONE"}};

// Yellowness uses only its first coordinate, that coordinate's difference and the total
// difference; every other row has the zero limit and an empty name.
const ThresholdTable kYellownessThresholds{
    {{{-100, 100}, {0, 0}, {0, 0}, {-100, 100}, {0, 0}, {0, 0}, {-100, 100}, {0, 0}}},
    {"y", "", "", "", "", "", "dy", "NONE"}};

const std::array<const char*, 6> kDifferenceModeNames{"dE*ab", "dE*94 G",  "dE*94 T",
                                                      "dE*00", "dE*CMC A", "dE*CMC P"};

const std::array<const char*, 11> kColorSpaceNames{
    "Generic", "CIE XYZ", "CIE L*a*b*", "HUNTER L*a*b*", "CIE L*u*v*", "CIE L*C*h*",
    "sRGB",    "Yxy",     "YUV",        "Yellowness",    "Raw ADC"};

namespace {

bool hasRow(ThresholdCoordinate coordinate) {
  // The cast to unsigned turns a negative enumerator into a large value, so one comparison rejects
  // both negative and too-large coordinates: -1 wraps far above 8 and answers no row, just as 8
  // does.
  return static_cast<unsigned>(coordinate) < static_cast<unsigned>(kThresholdCoordinateCount);
}

}  // namespace

ThresholdLimit thresholdLimitIn(const ThresholdTable& table, ThresholdCoordinate coordinate) {
  return hasRow(coordinate) ? table.limits[coordinate] : ThresholdLimit{};
}

const char* thresholdNameIn(const ThresholdTable& table, ThresholdCoordinate coordinate) {
  return hasRow(coordinate) ? table.names[coordinate] : "";
}

}  // namespace huemetry
