#pragma once
// The character strings that the calibration classes throw. Callers catch them as const char*
// and may compare the texts, so they never change.

namespace huemetry {
namespace calibration_errors {

// Target sets and the target file.
inline constexpr const char* kMeasuresMismatch = "Measures mismatch";
inline constexpr const char* kInvalidTargetVersion = "Not a valid target version";
inline constexpr const char* kTooManyTargets = "Too many calibration targets";
inline constexpr const char* kTargetLineTooLong = "Calibration target line too long";
inline constexpr const char* kTargetLineIncomplete = "Calibration target line incomplete";
inline constexpr const char* kCantReadTargetFile = "Can't read calibration target file";

// Temperature drift table and its file.
inline constexpr const char* kCantOpenDriftFile = "Can't open Temperature LUT file.";
inline constexpr const char* kCantWriteDriftFile = "Can't write Temperature LUT file.";
inline constexpr const char* kInvalidStepNumber = "Invalid step number.";
inline constexpr const char* kInvalidScale = "Invalid scale.";
inline constexpr const char* kInvalidDriftFile = "Invalid Temperature LUT file.";
inline constexpr const char* kDriftValueOutOfRange = "Temperature LUT value out of range.";
inline constexpr const char* kInvalidTemperature = "Not a valid temperature";
inline constexpr const char* kTemperatureOutsideLUT = "Temperature outside the LUT";

// Calibration parameters and the matrix fit.
inline constexpr const char* kInvalidPair = "Not a valid Illuminant/Observer pair";
inline constexpr const char* kInvalidTargetIndex = "Not a valid target index";
inline constexpr const char* kNoEnabledTarget = "No enabled calibration target";
inline constexpr const char* kInvalidUniformityMeasure = "Invalid uniformity target measure";
inline constexpr const char* kInvalidBlackWhiteMeasures = "Invalid black/white target measures";
inline constexpr const char* kInvalidRGBOffset = "Can't compute RGB offset";

}  // namespace calibration_errors
}  // namespace huemetry
