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
// ThresholdLimit's zero default makes it a C++ type in clang's eyes, although its layout (two
// doubles) is returned as a C struct of two doubles would be; the name stays plain, so clang's
// warning on a C-linkage function returning it is silenced for this declaration alone.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" HUEMETRY_EXPORT ThresholdLimit getThresholdLimit(ColorSpace colorSpace,
                                                            ThresholdCoordinate coordinate);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// The name from the table of the value class of `colorSpace` (for CIE_LAB's total difference,
// the name of the current difference mode); "" where getThresholdLimit answers {0, 0}, and for -1.
extern "C" HUEMETRY_EXPORT const char* getThresholdCoordinateName(ColorSpace colorSpace,
                                                                  ThresholdCoordinate coordinate);

}  // namespace huemetry
