#pragma once
// A black and a white raw measure of a device and when they were taken: the reference pair of a
// calibration or the latest pair, between which the black/white target correction scales.

#include <cstddef>

#include "huemetry/Colors.h"
#include "huemetry/DateTime.h"
#include "huemetry/HuemetryExport.h"

namespace huemetry {

class HUEMETRY_EXPORT TargetMeasures {
 public:
  ColorADC black;
  ColorADC white;
  DateTime dateTime;

  // Both measures zero, dated now.
  TargetMeasures();
  // Both measures as given, dated now.
  TargetMeasures(ColorADC black, ColorADC white);

  TargetMeasures(const TargetMeasures&) = default;
  TargetMeasures& operator=(const TargetMeasures&) = default;
};

static_assert(sizeof(TargetMeasures) == 72, "TargetMeasures crosses library boundaries by value");
static_assert(offsetof(TargetMeasures, black) == 0 && offsetof(TargetMeasures, white) == 24 &&
                  offsetof(TargetMeasures, dateTime) == 48,
              "TargetMeasures field order is part of the interface");

}  // namespace huemetry
