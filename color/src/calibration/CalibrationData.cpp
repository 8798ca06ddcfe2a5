/*
 * Holds one calibration target set: the reference XYZ of each target, the device measure and
 * enable flag for each, the uniformity target index, and the reference and current black/white
 * measures. setTargetIndex chooses the set from a built-in table or the target file. It settles
 * everything that can throw before any field changes, then clears the uniformity index and enables
 * every target. setDeviceMeasures must follow a selection, because it accepts only exactly
 * totTargets measures. Assignment re-runs the selection on a separate value and copies it in only
 * once that value is complete.
 */
#include "huemetry/CalibrationData.h"

#include <memory>
#include <string>

#include "CalibrationErrorTexts.h"
#include "CalibrationTargetFile.h"
#include "CalibrationTargetReferences.h"
#include "CalibrationTargetTables.h"

namespace huemetry {

namespace errors = calibration_errors;

namespace {

constexpr unsigned int kCapacity = CalibrationData::kTargetCapacity;
// The versioned tables hold two observer slots per illuminant, ordered by illuminant first; this
// picks the D65 / 2 degree slot.
constexpr unsigned int kD65TwoDegreeSlot = ILLUMINANT_D65 * 2 + OBSERVER_2_DEG;

}  // namespace

CalibrationData::CalibrationData() : CalibrationData(TARGETS_NONE, 0) {}

CalibrationData::CalibrationData(CalibrationTargetIndex index, unsigned int version)
    : totTargets(0),
      targetIndex(TARGETS_NONE),
      targetVersion(0),
      deviceMeasures(),
      calibrationTargets(),
      uniformityTargetIndex(-1),
      calibrationTargetMeasures(),
      currentTargetMeasures(),
      targetEnabled() {
  for (bool& enabled : targetEnabled) enabled = true;
  setTargetIndex(index, version);
}

// The target-set selection. Everything that can be refused (the version, the target file) is
// settled before a field changes.
void CalibrationData::setTargetIndex(CalibrationTargetIndex index, unsigned int version) {
  // Only the versioned set checks its version. Every other index accepts any version and stores it
  // unchanged.
  if (index == TARGETS_VERSIONED_SET_24 && version >= kVersionedSetVersions) {
    throw errors::kInvalidTargetVersion;
  }
  // The file is read into a local array, so a throw from loadTargetFile leaves the current
  // selection and targets as they were.
  ColorXYZ fileTargets[kCapacity];
  unsigned int fileCount = 0;
  if (index == TARGETS_FROM_FILE) loadTargetFile(fileTargets, kCapacity, fileCount);

  targetVersion = version;
  targetIndex = index;
  const ColorIlluminantObserver d65TwoDegree(ILLUMINANT_D65, OBSERVER_2_DEG);
  switch (index) {
    case TARGETS_NONE:
      totTargets = 0;
      break;
    case TARGETS_CHART_24:
      totTargets = kChart24Targets;
      copyReferences(kTargetTableChart24, totTargets, d65TwoDegree, calibrationTargets);
      break;
    case TARGETS_VERSIONED_SET_24:
      totTargets = kVersionedSetTargets;
      copyReferences(versionedTargetTable(version, kD65TwoDegreeSlot), totTargets, d65TwoDegree,
                     calibrationTargets);
      break;
    case TARGETS_SET_3:
      totTargets = kSet3Targets;
      copyReferences(kTargetTableSet3, totTargets, d65TwoDegree, calibrationTargets);
      break;
    case TARGETS_FROM_FILE:
      totTargets = fileCount;
      for (unsigned int i = 0; i < fileCount; ++i) calibrationTargets[i] = fileTargets[i];
      break;
    // An index outside the known sets falls back to no targets. The given version is still stored.
    default:
      targetIndex = TARGETS_NONE;
      totTargets = 0;
      break;
  }
  // A new selection makes the old per-target state meaningless, so it discards any uniformity
  // target and re-enables every target; -1 means no uniformity target.
  uniformityTargetIndex = -1;
  for (bool& enabled : targetEnabled) enabled = true;
}

// The new value is built apart and taken over only once complete: a throw leaves this value as
// it was, and assigning a value to itself keeps its enable flags and uniformity index.
CalibrationData& CalibrationData::operator=(const CalibrationData& other) {
  CalibrationData selected(other.targetIndex, other.targetVersion);
  // The count check inside setDeviceMeasures can throw here. For example, if other was selected
  // from the file and the file now lists a different number of targets, the fresh selection's
  // totTargets no longer matches other.totTargets and kMeasuresMismatch is thrown.
  selected.setDeviceMeasures(other.deviceMeasures, other.targetEnabled, other.totTargets);
  selected.calibrationTargetMeasures = other.calibrationTargetMeasures;
  selected.currentTargetMeasures = other.currentTargetMeasures;
  selected.uniformityTargetIndex = other.uniformityTargetIndex;
  // Entries past the selected targets keep what this value held.
  for (unsigned int i = selected.totTargets; i < kCapacity; ++i) {
    selected.deviceMeasures[i] = deviceMeasures[i];
    selected.calibrationTargets[i] = calibrationTargets[i];
  }
  // This runs only after every step that can throw, so either the whole value changes or none of
  // it does.
  copyFieldsFrom(selected);
  return *this;
}

void CalibrationData::copyFieldsFrom(const CalibrationData& other) {
  totTargets = other.totTargets;
  targetIndex = other.targetIndex;
  targetVersion = other.targetVersion;
  for (unsigned int i = 0; i < kCapacity; ++i) {
    deviceMeasures[i] = other.deviceMeasures[i];
    calibrationTargets[i] = other.calibrationTargets[i];
    targetEnabled[i] = other.targetEnabled[i];
  }
  uniformityTargetIndex = other.uniformityTargetIndex;
  calibrationTargetMeasures = other.calibrationTargetMeasures;
  currentTargetMeasures = other.currentTargetMeasures;
}

unsigned int CalibrationData::getTotTargets() const { return totTargets; }

CalibrationTargetIndex CalibrationData::getTargetIndex() const { return targetIndex; }

unsigned int CalibrationData::getTargetVersion() const { return targetVersion; }

void CalibrationData::setDeviceMeasures(const ColorADC* measures, const bool* enabled,
                                        unsigned int count) {
  // The count must match the current selection. With a set of totTargets targets, any other count
  // throws before a single entry is written.
  if (count != totTargets || count > kCapacity) throw errors::kMeasuresMismatch;
  for (unsigned int i = 0; i < count; ++i) {
    deviceMeasures[i] = measures[i];
    targetEnabled[i] = enabled[i];
  }
}

bool CalibrationData::checkTargetEnabledFromEEPROMData(unsigned int mask, unsigned int index) {
  // Only the low five bits of the index pick the mask bit, so index 33 reads bit 1, the same bit
  // as index 1.
  return ((mask >> (index % 32)) & 1u) != 0;
}

unsigned int CalibrationData::loadNumTargetFromFile() {
  std::string text;
  // An unreadable file counts as zero targets.
  if (!readTargetFileText(text)) return 0;
  return countTargetLines(text);
}

ColorXYZ* CalibrationData::loadColorXYZFromFile() {
  std::string text;
  if (!readTargetFileText(text)) return nullptr;
  const unsigned int count = countTargetLines(text);
  // The array is allocated with new[] and ownership passes to the caller, who must delete[] it. A
  // readable file with no target lines still yields a non-null array of length zero.
  std::unique_ptr<ColorXYZ[]> targets(new ColorXYZ[count]);
  parseTargetLines(text, count, targets.get());
  return targets.release();
}

}  // namespace huemetry
