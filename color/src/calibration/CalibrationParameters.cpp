#include "huemetry/CalibrationParameters.h"

#include <cmath>

#include "CalibrationErrorTexts.h"
#include "CalibrationTargetReferences.h"
#include "huemetry/ColorADCExtended.h"

namespace huemetry {

namespace errors = calibration_errors;

namespace {

constexpr unsigned int kCapacity = CalibrationData::kTargetCapacity;

// The counts to which the drift-corrected measure of the uniformity target is brought.
constexpr double kUniformityReferenceCounts[3] = {26000.0, 26000.0, 11000.0};

bool allFinite(const ColorGeneric& c) {
  return std::isfinite(c.component1) && std::isfinite(c.component2) && std::isfinite(c.component3);
}

// Each count times the drift factor of its channel at the measure's own temperature.
ColorGeneric driftCorrected(const ColorGeneric& value, double temperature,
                            const TemperatureDriftParameters& drift) {
  const ColorGeneric f = drift.getTemperatureDriftScalingFactor(temperature);
  return ColorGeneric(value.component1 * f.component1, value.component2 * f.component2,
                      value.component3 * f.component3);
}

ColorGeneric driftCorrected(const ColorADC& measure, const TemperatureDriftParameters& drift) {
  return driftCorrected(measure.toGeneric(), measure.temperature, drift);
}

double channel(const ColorXYZ& c, int k) { return k == 0 ? c.X : (k == 1 ? c.Y : c.Z); }

double channel(const ColorADC& c, int k) {
  return static_cast<double>(k == 0 ? c.adc1 : (k == 1 ? c.adc2 : c.adc3));
}

}  // namespace

CalibrationParameters::CalibrationParameters()
    : calibrationMatrix(),
      rgbOffset(0.0, 0.0, 0.0),
      uniformityFactor(1.0, 1.0, 1.0),
      targetCorrectionFactor(1.0, 1.0, 1.0),
      targetCorrectionOffset(0.0, 0.0, 0.0),
      temperatureDriftParameters(),
      calibrationDateTime(),
      targetMeasuresDateTime(),
      calibrationData() {}

// calibrationData is assigned into a copy first: its selection may throw, and then nothing here
// has changed.
CalibrationParameters& CalibrationParameters::operator=(const CalibrationParameters& other) {
  CalibrationData data(calibrationData);
  data = other.calibrationData;
  calibrationMatrix = other.calibrationMatrix;
  rgbOffset = other.rgbOffset;
  uniformityFactor = other.uniformityFactor;
  targetCorrectionFactor = other.targetCorrectionFactor;
  targetCorrectionOffset = other.targetCorrectionOffset;
  temperatureDriftParameters = other.temperatureDriftParameters;
  calibrationDateTime = other.calibrationDateTime;
  targetMeasuresDateTime = other.targetMeasuresDateTime;
  calibrationData.copyFieldsFrom(data);
  return *this;
}

// Each step reads what the steps before it computed, so they run in this order on a working
// copy; the results are taken over only when all of them succeeded.
void CalibrationParameters::computeCalibrationParameters(ColorIlluminantObserver pair) {
  CalibrationParameters work(*this);
  work.computeUniformityFactor();
  work.computeRGBOffset(pair);
  work.computeTargetCorrectionFactor(work.calibrationData.calibrationTargetMeasures,
                                     work.targetCorrectionOffset, work.targetCorrectionFactor);
  work.computeCalibrationMatrix(pair);
  uniformityFactor = work.uniformityFactor;
  rgbOffset = work.rgbOffset;
  targetCorrectionOffset = work.targetCorrectionOffset;
  targetCorrectionFactor = work.targetCorrectionFactor;
  calibrationMatrix = work.calibrationMatrix;
}

// Black/white target correction: offset = current black; factor = (reference white - reference
// black) / (current white - current black), every count drift-corrected at its own temperature.
void CalibrationParameters::computeTargetCorrectionFactor(TargetMeasures current,
                                                          ColorGeneric& offset,
                                                          ColorGeneric& factor) {
  const TargetMeasures& reference = calibrationData.calibrationTargetMeasures;
  const ColorGeneric referenceBlack = driftCorrected(reference.black, temperatureDriftParameters);
  const ColorGeneric referenceWhite = driftCorrected(reference.white, temperatureDriftParameters);
  const ColorGeneric currentBlack = driftCorrected(current.black, temperatureDriftParameters);
  const ColorGeneric currentWhite = driftCorrected(current.white, temperatureDriftParameters);
  const ColorGeneric span((referenceWhite.component1 - referenceBlack.component1) /
                              (currentWhite.component1 - currentBlack.component1),
                          (referenceWhite.component2 - referenceBlack.component2) /
                              (currentWhite.component2 - currentBlack.component2),
                          (referenceWhite.component3 - referenceBlack.component3) /
                              (currentWhite.component3 - currentBlack.component3));
  if (!allFinite(span) || !allFinite(currentBlack)) throw errors::kInvalidBlackWhiteMeasures;
  offset = currentBlack;
  factor = span;
}

// Uniformity factor: K_c / (count_c * drift factor_c), so that the uniformity target's corrected
// counts become K = (26000, 26000, 11000).
void CalibrationParameters::computeUniformityFactor() {
  const unsigned int i = static_cast<unsigned int>(calibrationData.uniformityTargetIndex);
  if (i >= calibrationData.totTargets || i >= kCapacity) {
    uniformityFactor = ColorGeneric(1.0, 1.0, 1.0);
    return;
  }
  const ColorGeneric corrected =
      driftCorrected(calibrationData.deviceMeasures[i], temperatureDriftParameters);
  const ColorGeneric factor(kUniformityReferenceCounts[0] / corrected.component1,
                            kUniformityReferenceCounts[1] / corrected.component2,
                            kUniformityReferenceCounts[2] / corrected.component3);
  if (!allFinite(factor)) throw errors::kInvalidUniformityMeasure;
  uniformityFactor = factor;
}

// RGB offset per channel: the straight line through the raw counts of the darkest and the
// brightest target against their reference coordinate reaches 0 at
// min - (max - min) / (ref[iMax] - ref[iMin]) * ref[iMin].
void CalibrationParameters::computeRGBOffset(ColorIlluminantObserver pair) {
  TargetReferences references;
  getSelectedTargetsXYZ(calibrationData, pair, references);
  double offset[3];
  for (int k = 0; k < 3; ++k) {
    double minimum = 999999.0;
    double maximum = -1.0;
    int iMin = -1;
    int iMax = -1;
    for (unsigned int i = 0; i < calibrationData.totTargets; ++i) {
      const double count = channel(calibrationData.deviceMeasures[i], k);
      if (count < minimum) {
        minimum = count;
        iMin = static_cast<int>(i);
      }
      if (count > maximum) {
        maximum = count;
        iMax = static_cast<int>(i);
      }
    }
    if (iMin < 0 || iMax < 0) throw errors::kInvalidRGBOffset;
    const double referenceMin = channel(references.xyz[iMin], k);
    const double referenceMax = channel(references.xyz[iMax], k);
    offset[k] = minimum - (maximum - minimum) / (referenceMax - referenceMin) * referenceMin;
    if (!std::isfinite(offset[k])) throw errors::kInvalidRGBOffset;
  }
  rgbOffset = ColorGeneric(offset[0], offset[1], offset[2]);
}

// v_c = ((count_c * drift_c) - offset_c) * factor_c * uniformity_c, evaluated in this order: the
// same arithmetic, operation for operation, as the four static steps chained.
ColorXYZ CalibrationParameters::calibrateDeviceMeasure(ColorADC measure) {
  const ColorGeneric f =
      temperatureDriftParameters.getTemperatureDriftScalingFactor(measure.temperature);
  const ColorGeneric v(
      ((static_cast<double>(measure.adc1) * f.component1 - targetCorrectionOffset.component1) *
       targetCorrectionFactor.component1) *
          uniformityFactor.component1,
      ((static_cast<double>(measure.adc2) * f.component2 - targetCorrectionOffset.component2) *
       targetCorrectionFactor.component2) *
          uniformityFactor.component2,
      ((static_cast<double>(measure.adc3) * f.component3 - targetCorrectionOffset.component3) *
       targetCorrectionFactor.component3) *
          uniformityFactor.component3);
  return applyCalibrationMatrix(v, this);
}

ColorXYZ CalibrationParameters::calibrateDeviceMeasure(ColorADC measure,
                                                       ColorIlluminantObserver pair) {
  computeCalibrationMatrix(pair);
  ColorXYZ xyz = calibrateDeviceMeasure(measure);
  xyz.illuminantObserver = pair;
  return xyz;
}

ColorGeneric CalibrationParameters::applyTemperatureDriftCorrection(
    ColorGeneric value, double temperature, CalibrationParameters* parameters) {
  return driftCorrected(value, temperature, parameters->temperatureDriftParameters);
}

ColorGeneric CalibrationParameters::applyBlackWhiteTargetCorrection(ColorGeneric value,
                                                                    ColorGeneric* offset,
                                                                    ColorGeneric* factor) {
  return ColorGeneric((value.component1 - offset->component1) * factor->component1,
                      (value.component2 - offset->component2) * factor->component2,
                      (value.component3 - offset->component3) * factor->component3);
}

ColorGeneric CalibrationParameters::applyUniformityCorrection(ColorGeneric value,
                                                              CalibrationParameters* parameters) {
  const ColorGeneric& u = parameters->uniformityFactor;
  return ColorGeneric(value.component1 * u.component1, value.component2 * u.component2,
                      value.component3 * u.component3);
}

// L*a*b* = matrix x terms, summed over the ten terms in order, then converted to XYZ with the
// white of the matrix's pair.
ColorXYZ CalibrationParameters::applyCalibrationMatrix(ColorGeneric value,
                                                       CalibrationParameters* parameters) {
  const ColorADCExtended t(value);
  const CalibrationMatrix& m = parameters->calibrationMatrix;
  double lab[3];
  for (int k = 0; k < 3; ++k) {
    double sum = 0.0;
    for (int j = 0; j < 10; ++j) sum += m.matrix[k][j] * t.terms[j];
    lab[k] = sum;
  }
  return ColorLab(lab[0], lab[1], lab[2], m.illuminantObserver).toXYZ();
}

}  // namespace huemetry
