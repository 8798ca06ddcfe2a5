#include "huemetry/CalibrationMatrix.h"

namespace huemetry {

CalibrationMatrix::CalibrationMatrix() : illuminantObserver(), matrix{} { initializeMatrix(); }

CalibrationMatrix::CalibrationMatrix(ColorIlluminantObserver pair)
    : illuminantObserver(pair), matrix{} {
  initializeMatrix();
}

// The first three terms are the corrected values themselves, so this matrix passes them
// through as L*, a*, b*.
void CalibrationMatrix::initializeMatrix() {
  for (auto& row : matrix) {
    for (double& weight : row) weight = 0.0;
  }
  matrix[0][0] = 1.0;
  matrix[1][1] = 1.0;
  matrix[2][2] = 1.0;
}

}  // namespace huemetry
