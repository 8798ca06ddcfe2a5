/*
 * Fills a TargetReferences with the reference XYZ of one target set, either copied from a built-in
 * table and tagged with an illuminant/observer pair, or loaded from the target file.
 * getSelectedTargetsXYZ passes a calibration's stored set and version to getCalibrationTargetsXYZ,
 * then requires the loaded count to equal the calibration's target total.
 */
#include "CalibrationTargetReferences.h"

#include "CalibrationErrorTexts.h"
#include "CalibrationTargetFile.h"

namespace huemetry {

namespace errors = calibration_errors;

void copyReferences(const TargetReference* table, unsigned int count, ColorIlluminantObserver pair,
                    ColorXYZ* targets) {
  for (unsigned int i = 0; i < count; ++i) {
    targets[i] = ColorXYZ(table[i].X, table[i].Y, table[i].Z, pair);
  }
}

void getCalibrationTargetsXYZ(CalibrationTargetIndex index, unsigned int version,
                              IlluminantType illuminant, ObserverType observer,
                              TargetReferences& references) {
  // The pair is checked before the set is chosen, so sets that ignore the pair still reject an
  // out-of-range one.
  if (static_cast<unsigned int>(illuminant) > ILLUMINANT_F11 ||
      static_cast<unsigned int>(observer) > OBSERVER_10_DEG) {
    throw errors::kInvalidPair;
  }
  const ColorIlluminantObserver d65TwoDegree(ILLUMINANT_D65, OBSERVER_2_DEG);
  switch (index) {
    case TARGETS_CHART_24:
      copyReferences(kTargetTableChart24, kChart24Targets, d65TwoDegree, references.xyz);
      references.count = kChart24Targets;
      break;
    case TARGETS_VERSIONED_SET_24: {
      if (version >= kVersionedSetVersions) throw errors::kInvalidTargetVersion;
      // Slots follow the tables' illuminant x 2 + observer layout: illuminant 4 with observer 1
      // gives 4 x 2 + 1 = 9.
      const unsigned int slot = static_cast<unsigned int>(illuminant) * 2 + observer;
      copyReferences(versionedTargetTable(version, slot), kVersionedSetTargets,
                     ColorIlluminantObserver(illuminant, observer), references.xyz);
      references.count = kVersionedSetTargets;
      break;
    }
    case TARGETS_SET_3:
      copyReferences(kTargetTableSet3, kSet3Targets, d65TwoDegree, references.xyz);
      references.count = kSet3Targets;
      break;
    case TARGETS_FROM_FILE:
      // A missing file returns false with count set to 0, which is no error here.
      loadTargetFile(references.xyz, CalibrationData::kTargetCapacity, references.count);
      break;
    default:
      throw errors::kInvalidTargetIndex;
  }
}

void getSelectedTargetsXYZ(const CalibrationData& data, ColorIlluminantObserver pair,
                           TargetReferences& references) {
  getCalibrationTargetsXYZ(data.targetIndex, data.targetVersion, pair.illuminant, pair.observer,
                           references);
  if (references.count != data.totTargets) throw errors::kMeasuresMismatch;
}

}  // namespace huemetry
