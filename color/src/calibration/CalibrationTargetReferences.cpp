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
  if (static_cast<unsigned int>(illuminant) > ILLUMINANT_F11 ||
      static_cast<unsigned int>(observer) > OBSERVER_10_DEG) {
    throw errors::invalidPair;
  }
  const ColorIlluminantObserver d65TwoDegree(ILLUMINANT_D65, OBSERVER_2_DEG);
  switch (index) {
    case TARGETS_CHART_24:
      copyReferences(targetTableChart24, chart24Targets, d65TwoDegree, references.xyz);
      references.count = chart24Targets;
      break;
    case TARGETS_VERSIONED_SET_24: {
      if (version >= versionedSetVersions) throw errors::invalidTargetVersion;
      const unsigned int slot = static_cast<unsigned int>(illuminant) * 2 + observer;
      copyReferences(versionedTargetTable(version, slot), versionedSetTargets,
                     ColorIlluminantObserver(illuminant, observer), references.xyz);
      references.count = versionedSetTargets;
      break;
    }
    case TARGETS_SET_3:
      copyReferences(targetTableSet3, set3Targets, d65TwoDegree, references.xyz);
      references.count = set3Targets;
      break;
    case TARGETS_FROM_FILE:
      loadTargetFile(references.xyz, CalibrationData::targetCapacity_, references.count);
      break;
    default:
      throw errors::invalidTargetIndex;
  }
}

void getSelectedTargetsXYZ(const CalibrationData& data, ColorIlluminantObserver pair,
                           TargetReferences& references) {
  getCalibrationTargetsXYZ(data.targetIndex, data.targetVersion, pair.illuminant, pair.observer,
                           references);
  if (references.count != data.totTargets) throw errors::measuresMismatch;
}

}  // namespace huemetry
