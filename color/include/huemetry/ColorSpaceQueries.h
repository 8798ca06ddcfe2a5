#pragma once
// Display names of the color spaces and the threshold limits and names of a color space's
// coordinates, for callers that hold a ColorSpace rather than a value class. Exported under
// plain names.

#include "huemetry/ColorSpace.h"
#include "huemetry/HuemetryExport.h"
#include "huemetry/ThresholdCoordinate.h"
#include "huemetry/ThresholdLimit.h"

namespace huemetry {

// "Generic", "CIE XYZ", ... "Raw ADC"; "" for a value outside the enumeration.
extern "C" HUEMETRY_EXPORT const char* getColorSpaceName(ColorSpace colorSpace);

// The limit from the table of the value class of `colorSpace`. -1, which is no color space,
// answers the L*a*b* limits; GENERIC, RAW_ADC, other values and a coordinate outside the
// enumeration answer {0, 0}.
extern "C" HUEMETRY_EXPORT ThresholdLimit getThresholdLimit(ColorSpace colorSpace,
                                                            ThresholdCoordinate coordinate);

// The name from the table of the value class of `colorSpace` (for CIE_LAB's total difference,
// the name of the current difference mode); "" where getThresholdLimit answers {0, 0}, and for -1.
extern "C" HUEMETRY_EXPORT const char* getThresholdCoordinateName(ColorSpace colorSpace,
                                                                  ThresholdCoordinate coordinate);

}  // namespace huemetry
