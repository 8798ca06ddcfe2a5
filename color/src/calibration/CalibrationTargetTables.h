#pragma once
// The built-in reference XYZ of the calibration target sets, on the scale where the white's Y
// is 100.

namespace huemetry {

struct TargetReference {
  double X;
  double Y;
  double Z;
};

inline constexpr unsigned int kChart24Targets = 24;
inline constexpr unsigned int kSet3Targets = 3;
inline constexpr unsigned int kVersionedSetTargets = 24;
inline constexpr unsigned int kVersionedSetVersions = 2;
inline constexpr unsigned int kIlluminantObserverPairs = 16;

// Both under D65 / 2 degree only.
extern const TargetReference kTargetTableChart24[kChart24Targets];
extern const TargetReference kTargetTableSet3[kSet3Targets];

// The 24 references of the versioned set in `version` (0 or 1) under the pair of `slot`
// (illuminant x 2 + observer, 0 to 15); the caller checks both.
const TargetReference* versionedTargetTable(unsigned int version, unsigned int slot);

}  // namespace huemetry
