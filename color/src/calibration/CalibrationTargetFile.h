#pragma once
// The calibration target file "calibrationTarget.ini" of the working folder: one target per
// line feed, X, Y and Z in tokens 4 to 6 of a line, all under D65 / 2 degree.

#include <string>

#include "huemetry/CalibrationData.h"
#include "huemetry/Colors.h"

namespace huemetry {

// The whole file, read in one go so that its count and its lines always agree. False when the
// file can't be opened; a failed read throws "Can't read calibration target file". A file larger
// than 32 targets can make (32 lines of 62 characters with CR LF, and a last line without a line
// feed) is read no further and throws "Too many calibration targets" when the part read holds
// more than 32 line feeds, else "Calibration target line too long".
bool readTargetFileText(std::string& text);

// The number of targets: the line feeds of the text. A last line without one is no target.
unsigned int countTargetLines(const std::string& text);

// The first `count` lines of the text as targets into `targets`. Throws "Calibration target
// line too long" for a line of more than 62 characters and "Calibration target line incomplete"
// for one with fewer than six tokens.
void parseTargetLines(const std::string& text, unsigned int count, ColorXYZ* targets);

// The file's targets into `targets` (room for `capacity`), their number into `count`. False,
// with `count` 0, when the file can't be opened; more than `capacity` targets throw "Too many
// calibration targets".
bool loadTargetFile(ColorXYZ* targets, unsigned int capacity, unsigned int& count);

}  // namespace huemetry
