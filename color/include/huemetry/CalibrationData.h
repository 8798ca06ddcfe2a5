#pragma once
// The targets of one device calibration: the target set and its version, each target's reference
// XYZ, raw device measure and enable flag, the uniformity target and two black/white pairs.

#include <cstddef>
#include <cstdint>

#include "huemetry/Colors.h"
#include "huemetry/HuemetryExport.h"
#include "huemetry/TargetMeasures.h"

namespace huemetry {

enum CalibrationTargetIndex : std::int32_t {
  TARGETS_NONE = -1,             // no target set, 0 targets
  TARGETS_CHART_24 = 0,          // 24-target chart, D65 / 2 degree references
  TARGETS_VERSIONED_SET_24 = 1,  // 24-target set, versions 0 and 1, references for all 16 pairs
  TARGETS_SET_3 = 2,             // 3-target set, D65 / 2 degree references
  TARGETS_FROM_FILE = 3,         // one target per line of "calibrationTarget.ini", D65 / 2 degree
};

class CalibrationParameters;

class HUEMETRY_EXPORT CalibrationData {
 public:
  static constexpr unsigned int kTargetCapacity = 32;

  std::uint32_t totTargets;            // targets of the selected set
  CalibrationTargetIndex targetIndex;  // the selected set
  std::uint32_t targetVersion;         // read by TARGETS_VERSIONED_SET_24 only
  ColorADC deviceMeasures[kTargetCapacity];
  ColorXYZ calibrationTargets[kTargetCapacity];
  // Index of the target that gives the uniformity factors; any value that, as an unsigned
  // number, is not below totTargets (such as -1) means none.
  std::int32_t uniformityTargetIndex;
  TargetMeasures calibrationTargetMeasures;  // reference of the black/white correction
  TargetMeasures currentTargetMeasures;      // the latest pair, carried for the device library
  bool targetEnabled[kTargetCapacity];       // whether target i takes part in the matrix fit

  // No target set.
  CalibrationData();
  // Every field at its default, then the target set `index` (any value outside -1 to 3 gives
  // TARGETS_NONE) with its references. Throws "Not a valid target version" for
  // TARGETS_VERSIONED_SET_24 in a version other than 0 and 1; for TARGETS_FROM_FILE, "Too many
  // calibration targets" beyond 32 lines, "Calibration target line too long" for a line of more
  // than 62 characters and "Calibration target line incomplete" for one with fewer than six
  // tokens. A missing target file gives 0 targets.
  CalibrationData(CalibrationTargetIndex index, unsigned int version);

  // Copies every field unchanged.
  CalibrationData(const CalibrationData&) = default;
  // Selects the target set of `other` anew (references rebuilt from the built-in tables or the
  // target file, never copied), then takes its device measures, enable flags, uniformity index
  // and both black/white pairs. Throws "Measures mismatch" when the set now has another number
  // of targets than `other` holds, or any error of the selection; this value is then unchanged.
  CalibrationData& operator=(const CalibrationData& other);

  unsigned int getTotTargets() const;
  CalibrationTargetIndex getTargetIndex() const;
  unsigned int getTargetVersion() const;

  // Copies `count` measures and enable flags in order; `count` must equal totTargets, otherwise
  // the character string "Measures mismatch" is thrown and nothing changes.
  void setDeviceMeasures(const ColorADC* measures, const bool* enabled, unsigned int count);

  // Whether bit (index mod 32) of a device's enabled-target mask is set.
  static bool checkTargetEnabledFromEEPROMData(unsigned int mask, unsigned int index);

  // Number of line feeds in "calibrationTarget.ini" of the working folder; 0 when it can't be
  // opened.
  unsigned int loadNumTargetFromFile();
  // The targets of "calibrationTarget.ini", one per line feed, in a new array the caller
  // releases with delete[]; null when the file can't be opened. Throws the line errors of the
  // constructor.
  ColorXYZ* loadColorXYZFromFile();

 private:
  friend class CalibrationParameters;

  // Selects the target set and fills calibrationTargets from it.
  void setTargetIndex(CalibrationTargetIndex index, unsigned int version);
  // Every field taken from `other` as it is, without selecting anything.
  void copyFieldsFrom(const CalibrationData& other);
};

static_assert(sizeof(CalibrationData) == 1992,
              "CalibrationData crosses library boundaries by value");
static_assert(offsetof(CalibrationData, totTargets) == 0 &&
                  offsetof(CalibrationData, targetIndex) == 4 &&
                  offsetof(CalibrationData, targetVersion) == 8 &&
                  offsetof(CalibrationData, deviceMeasures) == 16 &&
                  offsetof(CalibrationData, calibrationTargets) == 784 &&
                  offsetof(CalibrationData, uniformityTargetIndex) == 1808 &&
                  offsetof(CalibrationData, calibrationTargetMeasures) == 1816 &&
                  offsetof(CalibrationData, currentTargetMeasures) == 1888 &&
                  offsetof(CalibrationData, targetEnabled) == 1960,
              "CalibrationData field order is part of the interface");

}  // namespace huemetry
