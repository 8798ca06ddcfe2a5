#pragma once
// The 3x10 matrix of a calibration: row k turns the ten root-polynomial terms of a corrected
// measure into L* (k = 0), a* (k = 1) or b* (k = 2) under its illuminant/observer pair.

#include <cstddef>

#include "huemetry/Colors.h"
#include "huemetry/HuemetryExport.h"

namespace huemetry {

class HUEMETRY_EXPORT CalibrationMatrix {
 public:
  ColorIlluminantObserver illuminantObserver;
  double matrix[3][10];

  // D65, 2 degree; the matrix that passes the three corrected values through as L*, a*, b*.
  CalibrationMatrix();
  // The given pair, stored unchanged, and the pass-through matrix.
  explicit CalibrationMatrix(ColorIlluminantObserver illuminantObserver);

  CalibrationMatrix(const CalibrationMatrix&) = default;
  CalibrationMatrix& operator=(const CalibrationMatrix&) = default;

 private:
  void initializeMatrix();
};

static_assert(sizeof(CalibrationMatrix) == 248,
              "CalibrationMatrix crosses library boundaries by value");
static_assert(offsetof(CalibrationMatrix, illuminantObserver) == 0 &&
                  offsetof(CalibrationMatrix, matrix) == 8,
              "CalibrationMatrix field order is part of the interface");

}  // namespace huemetry
