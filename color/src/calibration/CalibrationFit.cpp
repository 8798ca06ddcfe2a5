#include <Eigen/Dense>

#include "CalibrationErrorTexts.h"
#include "CalibrationTargetReferences.h"
#include "huemetry/CalibrationParameters.h"
#include "huemetry/ColorADCExtended.h"

namespace huemetry {

namespace errors = calibration_errors;

namespace {

constexpr unsigned int kCapacity = CalibrationData::kTargetCapacity;

Eigen::MatrixXd colorGenericArrayToMatrix(const ColorGeneric* values, unsigned int n) {
  Eigen::MatrixXd m(n, 3);
  for (unsigned int i = 0; i < n; ++i) {
    m(i, 0) = values[i].component1;
    m(i, 1) = values[i].component2;
    m(i, 2) = values[i].component3;
  }
  return m;
}

// Row i: the ten root-polynomial terms of row i of the corrected device values.
Eigen::MatrixXd rootPolynomialMatrix(const Eigen::MatrixXd& device) {
  Eigen::MatrixXd terms(device.rows(), 10);
  for (Eigen::Index i = 0; i < device.rows(); ++i) {
    const ColorADCExtended extended(ColorGeneric(device(i, 0), device(i, 1), device(i, 2)));
    for (int j = 0; j < 10; ++j) terms(i, j) = extended.terms[j];
  }
  return terms;
}

// Least squares X minimising |A X - B|. With ten independent columns, the normal equations
// X = (A^T A)^-1 A^T B: the inverse through an LU decomposition with partial pivoting, then the
// products in this order. Keep that order: the last digits of the matrix depend on it. With fewer
// independent columns (fewer than ten targets, or targets that don't tell the terms apart) A^T A
// is singular; the minimum-norm solution of a complete orthogonal decomposition then still
// reproduces the targets as closely as they can be.
Eigen::MatrixXd leastSquares(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
  const Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> decomposition(a);
  if (decomposition.rank() == a.cols()) {
    const Eigen::MatrixXd at = a.transpose();
    const Eigen::MatrixXd normal = at * a;
    const Eigen::MatrixXd inverse = normal.partialPivLu().inverse();
    const Eigen::MatrixXd pseudoInverse = inverse * at;
    const Eigen::MatrixXd x = pseudoInverse * b;
    if (x.allFinite()) return x;
  }
  return decomposition.solve(b);
}

}  // namespace

void CalibrationParameters::computeCalibrationMatrix(ColorIlluminantObserver pair) {
  TargetReferences references;
  getSelectedTargetsXYZ(calibrationData, pair, references);

  // Corrected device values of the enabled targets, in index order, with the correction of the
  // reference black/white pair against itself (kept local: the members are not read or changed).
  ColorGeneric offset;
  ColorGeneric factor;
  computeTargetCorrectionFactor(calibrationData.calibrationTargetMeasures, offset, factor);
  ColorGeneric corrected[kCapacity];
  ColorGeneric labs[kCapacity];
  unsigned int n = 0;
  for (unsigned int i = 0; i < calibrationData.totTargets; ++i) {
    if (!calibrationData.targetEnabled[i]) continue;
    const ColorADC& measure = calibrationData.deviceMeasures[i];
    const ColorGeneric d =
        applyTemperatureDriftCorrection(measure.toGeneric(), measure.temperature, this);
    const ColorGeneric value = applyBlackWhiteTargetCorrection(d, &offset, &factor);
    corrected[n] = applyUniformityCorrection(value, this);
    const ColorLab lab = references.xyz[i].toLab();
    labs[n] = ColorGeneric(lab.L, lab.a, lab.b);
    ++n;
  }
  if (n == 0) throw errors::kNoEnabledTarget;

  const Eigen::MatrixXd device = colorGenericArrayToMatrix(corrected, n);
  const Eigen::MatrixXd b = colorGenericArrayToMatrix(labs, n);
  const Eigen::MatrixXd a = rootPolynomialMatrix(device);
  const Eigen::MatrixXd x = leastSquares(a, b);

  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 10; ++j) calibrationMatrix.matrix[k][j] = x(j, k);
  }
  calibrationMatrix.illuminantObserver = pair;
}

}  // namespace huemetry
