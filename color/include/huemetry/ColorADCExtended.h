#pragma once
// The ten root-polynomial terms of a corrected device value (r, g, b, their cube roots, the
// sixth roots of their pairwise products, 1), which the calibration matrix weighs.

#include <cstddef>

#include "huemetry/Colors.h"
#include "huemetry/HuemetryExport.h"

namespace huemetry {

class HUEMETRY_EXPORT ColorADCExtended {
 public:
  double terms[10];

  // Nine zeros and the constant term 1.
  ColorADCExtended();
  // The terms of (c1, c2, c3), where a negative component or one that is not a number counts
  // as 0.
  explicit ColorADCExtended(ColorGeneric value);

  ColorADCExtended(const ColorADCExtended&) = default;
  ColorADCExtended& operator=(const ColorADCExtended&) = default;
};

static_assert(sizeof(ColorADCExtended) == 80, "ColorADCExtended is copied by value");
static_assert(offsetof(ColorADCExtended, terms) == 0, "ColorADCExtended holds its terms only");

}  // namespace huemetry
