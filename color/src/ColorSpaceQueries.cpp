// The per-class threshold queries and the plain-name queries by color space; all are lookups
// in ThresholdTables.

#include "huemetry/ColorSpaceQueries.h"
#include "ThresholdTables.h"
#include "huemetry/Colors.h"

namespace huemetry {

// Every class but ColorLab answers straight from its own table.
#define HUEMETRY_THRESHOLD_QUERIES(ColorClass, table)                                  \
  ThresholdLimit ColorClass::getThresholdLimit(ThresholdCoordinate coordinate) {       \
    return thresholdLimitIn(table, coordinate);                                        \
  }                                                                                    \
  const char* ColorClass::getThresholdCoordinateName(ThresholdCoordinate coordinate) { \
    return thresholdNameIn(table, coordinate);                                         \
  }

HUEMETRY_THRESHOLD_QUERIES(ColorXYZ, kXYZThresholds)
HUEMETRY_THRESHOLD_QUERIES(ColorLCh, kLChThresholds)
HUEMETRY_THRESHOLD_QUERIES(ColorLuv, kLuvThresholds)
HUEMETRY_THRESHOLD_QUERIES(ColorHunterLab, kHunterLabThresholds)
HUEMETRY_THRESHOLD_QUERIES(ColorYxy, kYxyThresholds)
HUEMETRY_THRESHOLD_QUERIES(ColorRGB, kRGBThresholds)
HUEMETRY_THRESHOLD_QUERIES(ColorYUV, kYUVThresholds)
HUEMETRY_THRESHOLD_QUERIES(ColorYellowness, kYellownessThresholds)

#undef HUEMETRY_THRESHOLD_QUERIES

ThresholdLimit ColorLab::getThresholdLimit(ThresholdCoordinate coordinate) {
  return thresholdLimitIn(kLabThresholds, coordinate);
}
// The total difference is named after the formula that computes it, read at each query.
const char* ColorLab::getThresholdCoordinateName(ThresholdCoordinate coordinate) {
  if (coordinate != TOTAL_DIFFERENCE) return thresholdNameIn(kLabThresholds, coordinate);
  const auto mode = static_cast<std::size_t>(colorLabDifferenceMode());
  return mode < kDifferenceModeNames.size() ? kDifferenceModeNames[mode] : "";
}

namespace {

// Not a ColorSpace, yet answered by getThresholdLimit with the L*a*b* limits.
constexpr std::int32_t kLabLimitsWithoutColorSpace = -1;

// The table of the value class of a color space; none for GENERIC, RAW_ADC and other values.
const ThresholdTable* thresholdTableOf(ColorSpace colorSpace) {
  switch (colorSpace) {
    case CIE_XYZ:
      return &kXYZThresholds;
    case CIE_LAB:
      return &kLabThresholds;
    case HUNTER_LAB:
      return &kHunterLabThresholds;
    case CIE_LUV:
      return &kLuvThresholds;
    case CIE_LCH:
      return &kLChThresholds;
    case SRGB:
      return &kRGBThresholds;
    case YXY:
      return &kYxyThresholds;
    case YUV:
      return &kYUVThresholds;
    case YELLOWNESS:
      return &kYellownessThresholds;
    case GENERIC:
    case RAW_ADC:
      break;
  }
  return nullptr;
}

}  // namespace

extern "C" const char* getColorSpaceName(ColorSpace colorSpace) {
  const auto index = static_cast<std::uint32_t>(colorSpace);
  return index < kColorSpaceNames.size() ? kColorSpaceNames[index] : "";
}

extern "C" ThresholdLimit getThresholdLimit(ColorSpace colorSpace, ThresholdCoordinate coordinate) {
  if (colorSpace == kLabLimitsWithoutColorSpace) return ColorLab::getThresholdLimit(coordinate);
  const ThresholdTable* table = thresholdTableOf(colorSpace);
  return table != nullptr ? thresholdLimitIn(*table, coordinate) : ThresholdLimit{};
}

extern "C" const char* getThresholdCoordinateName(ColorSpace colorSpace,
                                                  ThresholdCoordinate coordinate) {
  if (colorSpace == CIE_LAB) return ColorLab::getThresholdCoordinateName(coordinate);
  const ThresholdTable* table = thresholdTableOf(colorSpace);
  return table != nullptr ? thresholdNameIn(*table, coordinate) : "";
}

}  // namespace huemetry
