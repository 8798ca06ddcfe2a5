#pragma once
// The reference XYZ of a calibration's target set under a given pair, taken afresh from the
// built-in tables or the target file, for the fit and the offsets of the calibration.

#include "CalibrationTargetTables.h"
#include "huemetry/CalibrationData.h"
#include "huemetry/Colors.h"

namespace huemetry {

struct TargetReferences {
  ColorXYZ xyz[CalibrationData::kTargetCapacity];
  unsigned int count = 0;
};

// The first `count` entries of a built-in table as ColorXYZ tagged with `pair`.
void copyReferences(const TargetReference* table, unsigned int count, ColorIlluminantObserver pair,
                    ColorXYZ* targets);

// The references of the set `index` (in `version`) under the pair. Throws "Not a valid
// Illuminant/Observer pair" for a pair outside the tables, tested first whatever the set, "Not a
// valid target index" for a value that names no set, "Not a valid target version" and the target
// file's errors. The chart, the 3-target set and the file answer their D65 / 2 degree
// references for any pair.
void getCalibrationTargetsXYZ(CalibrationTargetIndex index, unsigned int version,
                              IlluminantType illuminant, ObserverType observer,
                              TargetReferences& references);

// The references of the set selected in `data`, which must still have as many targets as were
// selected (a target file may have changed since): otherwise "Measures mismatch".
void getSelectedTargetsXYZ(const CalibrationData& data, ColorIlluminantObserver pair,
                           TargetReferences& references);

}  // namespace huemetry
