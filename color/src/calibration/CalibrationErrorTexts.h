#pragma once
// The character strings that the calibration classes throw. Callers catch them as const char*
// and may compare the texts, so they never change.

namespace huemetry {
namespace calibration_errors {

// Target sets and the target file.
inline constexpr const char* measuresMismatch = "Measures mismatch";
inline constexpr const char* invalidTargetVersion = "Not a valid target version";
inline constexpr const char* tooManyTargets = "Too many calibration targets";
inline constexpr const char* targetLineTooLong = "Calibration target line too long";
inline constexpr const char* targetLineIncomplete = "Calibration target line incomplete";
inline constexpr const char* cantReadTargetFile = "Can't read calibration target file";

// Temperature drift table and its file.
inline constexpr const char* cantOpenDriftFile = "Can't open Temperature LUT file.";
inline constexpr const char* cantWriteDriftFile = "Can't write Temperature LUT file.";
inline constexpr const char* invalidStepNumber = "Invalid step number.";
inline constexpr const char* invalidScale = "Invalid scale.";
inline constexpr const char* invalidDriftFile = "Invalid Temperature LUT file.";
inline constexpr const char* driftValueOutOfRange = "Temperature LUT value out of range.";
inline constexpr const char* invalidTemperature = "Not a valid temperature";
inline constexpr const char* temperatureOutsideLUT = "Temperature outside the LUT";

// Calibration parameters and the matrix fit.
inline constexpr const char* invalidPair = "Not a valid Illuminant/Observer pair";
inline constexpr const char* invalidTargetIndex = "Not a valid target index";
inline constexpr const char* noEnabledTarget = "No enabled calibration target";
inline constexpr const char* invalidUniformityMeasure = "Invalid uniformity target measure";
inline constexpr const char* invalidBlackWhiteMeasures = "Invalid black/white target measures";
inline constexpr const char* invalidRGBOffset = "Can't compute RGB offset";

}  // namespace calibration_errors
}  // namespace huemetry
