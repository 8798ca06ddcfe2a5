#pragma once
// Constant tables behind the threshold and name queries: for each color class the limits and
// display names of its eight threshold coordinates, the names of the CIELAB difference modes
// and the names of the color spaces.

#include <array>

#include "huemetry/ColorLabDifferenceMode.h"
#include "huemetry/ThresholdCoordinate.h"
#include "huemetry/ThresholdLimit.h"

namespace huemetry {

constexpr int kThresholdCoordinateCount = 8;  // COORDINATE_1 to NONE

// One row per ThresholdCoordinate, for one color class.
struct ThresholdTable {
  std::array<ThresholdLimit, kThresholdCoordinateCount> limits;
  std::array<const char*, kThresholdCoordinateCount> names;
};

extern const ThresholdTable kXYZThresholds;
// Its TOTAL_DIFFERENCE name is never answered: that one follows the difference mode.
extern const ThresholdTable kLabThresholds;
extern const ThresholdTable kLChThresholds;
extern const ThresholdTable kLuvThresholds;
extern const ThresholdTable kHunterLabThresholds;
extern const ThresholdTable kYxyThresholds;
extern const ThresholdTable kRGBThresholds;
extern const ThresholdTable kYUVThresholds;
extern const ThresholdTable kYellownessThresholds;

// Name of the L*a*b* total difference, by ColorLabDifferenceMode (0 to 5).
extern const std::array<const char*, 6> kDifferenceModeNames;

// Name of each ColorSpace, GENERIC (0) to RAW_ADC (10).
extern const std::array<const char*, 11> kColorSpaceNames;

// Row `coordinate` of a table; a coordinate outside the enumeration has no row and answers
// the zero limit or the empty name.
ThresholdLimit thresholdLimitIn(const ThresholdTable& table, ThresholdCoordinate coordinate);
const char* thresholdNameIn(const ThresholdTable& table, ThresholdCoordinate coordinate);

}  // namespace huemetry
