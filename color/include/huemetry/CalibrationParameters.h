#pragma once
// The whole calibration of one device and the road from a raw measure to a color: drift,
// black/white and uniformity corrections per channel, then the matrix to L*a*b* and XYZ.

#include <cstddef>

#include "huemetry/CalibrationData.h"
#include "huemetry/CalibrationMatrix.h"
#include "huemetry/Colors.h"
#include "huemetry/DateTime.h"
#include "huemetry/HuemetryExport.h"
#include "huemetry/TargetMeasures.h"
#include "huemetry/TemperatureDriftParameters.h"

namespace huemetry {

class HUEMETRY_EXPORT CalibrationParameters {
 public:
  CalibrationMatrix calibrationMatrix;
  ColorGeneric rgbOffset;               // per channel, the raw count at reference coordinate 0
  ColorGeneric uniformityFactor;        // 1, 1, 1 by default
  ColorGeneric targetCorrectionFactor;  // black/white span factor, 1, 1, 1 by default
  ColorGeneric targetCorrectionOffset;  // black offset in drift-corrected counts, 0 by default
  TemperatureDriftParameters temperatureDriftParameters;
  DateTime calibrationDateTime;
  DateTime targetMeasuresDateTime;
  CalibrationData calibrationData;

  // Every field at its default: pass-through matrix under D65 / 2 degree, no targets.
  CalibrationParameters();

  // Copies every field unchanged.
  CalibrationParameters(const CalibrationParameters&) = default;
  // Copies every field and assigns calibrationData, which selects its target set anew and may
  // throw "Measures mismatch"; on a throw this value is unchanged.
  CalibrationParameters& operator=(const CalibrationParameters& other);

  // Uniformity factor, RGB offset, black/white correction of the reference pair against itself
  // and the matrix fit for `pair`, all or nothing. Throws "Not a valid Illuminant/Observer pair",
  // "Not a valid target index", "Measures mismatch" (the target count differs from the set's,
  // e.g. a target file changed since selection), "No enabled calibration target", and the
  // character strings of the factor computations below.
  void computeCalibrationParameters(ColorIlluminantObserver pair);

  // offset = the drift-corrected black of `current`; factor = the reference span of
  // calibrationData.calibrationTargetMeasures over the span of `current`, per channel. Throws
  // "Invalid black/white target measures" when a factor would not be finite (equal black and
  // white); the references are then unchanged.
  void computeTargetCorrectionFactor(TargetMeasures current, ColorGeneric& offset,
                                     ColorGeneric& factor);

  // The calibrated color of a raw measure under the matrix's pair; changes nothing. Throws only
  // what the drift lookup refuses: a temperature that is not a number, or a drift table whose
  // fields were written out of range (TemperatureDriftParameters::computeTemperatureIndex).
  ColorXYZ calibrateDeviceMeasure(ColorADC measure);
  // Fits the matrix again for `pair` (replacing the matrix and its pair), then calibrates. A
  // throw of the fit leaves the object unchanged.
  ColorXYZ calibrateDeviceMeasure(ColorADC measure, ColorIlluminantObserver pair);

  // The four steps of calibrateDeviceMeasure, one at a time.
  static ColorGeneric applyTemperatureDriftCorrection(ColorGeneric value, double temperature,
                                                      CalibrationParameters* parameters);
  static ColorGeneric applyBlackWhiteTargetCorrection(ColorGeneric value, ColorGeneric* offset,
                                                      ColorGeneric* factor);
  static ColorGeneric applyUniformityCorrection(ColorGeneric value,
                                                CalibrationParameters* parameters);
  static ColorXYZ applyCalibrationMatrix(ColorGeneric value, CalibrationParameters* parameters);

 private:
  void computeCalibrationMatrix(ColorIlluminantObserver pair);
  void computeRGBOffset(ColorIlluminantObserver pair);
  void computeUniformityFactor();
};

static_assert(sizeof(CalibrationParameters) == 4712,
              "CalibrationParameters crosses library boundaries by value");
static_assert(offsetof(CalibrationParameters, calibrationMatrix) == 0 &&
                  offsetof(CalibrationParameters, rgbOffset) == 248 &&
                  offsetof(CalibrationParameters, uniformityFactor) == 272 &&
                  offsetof(CalibrationParameters, targetCorrectionFactor) == 296 &&
                  offsetof(CalibrationParameters, targetCorrectionOffset) == 320 &&
                  offsetof(CalibrationParameters, temperatureDriftParameters) == 344 &&
                  offsetof(CalibrationParameters, calibrationDateTime) == 2672 &&
                  offsetof(CalibrationParameters, targetMeasuresDateTime) == 2696 &&
                  offsetof(CalibrationParameters, calibrationData) == 2720,
              "CalibrationParameters field order is part of the interface");

}  // namespace huemetry
