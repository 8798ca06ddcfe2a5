#pragma once
// The ASTM E313 yellowness index of a color under an illuminant/observer pair.

#include <cstddef>

#include "huemetry/ColorIlluminantObserver.h"
#include "huemetry/HuemetryExport.h"
#include "huemetry/ThresholdCoordinate.h"
#include "huemetry/ThresholdLimit.h"

namespace huemetry {

class ColorGeneric;

class HUEMETRY_EXPORT ColorYellowness {
 public:
  double yellowness;
  ColorIlluminantObserver illuminantObserver;

  constexpr ColorYellowness() : yellowness(0), illuminantObserver() {}
  constexpr ColorYellowness(double yellowness, ColorIlluminantObserver illuminantObserver)
      : yellowness(yellowness), illuminantObserver(illuminantObserver) {}

  // yellowness / 100, own pair.
  ColorYellowness toNormalizedYellowness() const;
  // (yellowness, 0, 0).
  ColorGeneric toGeneric() const;
  // yellowness minus the reference's.
  double differenceFromReference(ColorYellowness reference) const;

  // Bounds and display names of the thresholds the application sets on this class's values.
  static ThresholdLimit getThresholdLimit(ThresholdCoordinate coordinate);
  static const char* getThresholdCoordinateName(ThresholdCoordinate coordinate);
};

static_assert(sizeof(ColorYellowness) == 16, "crosses library boundaries by value");
static_assert(offsetof(ColorYellowness, yellowness) == 0 &&
                  offsetof(ColorYellowness, illuminantObserver) == 8,
              "ColorYellowness field order is part of the interface");

}  // namespace huemetry

#include "huemetry/Colors.h"
