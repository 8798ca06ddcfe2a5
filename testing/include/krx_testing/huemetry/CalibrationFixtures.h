#pragma once
// Calibrations that the calibration tests and the benchmark start from, and a helper that
// catches the plain character strings the library throws.

#include <string>

#include "huemetry/CalibrationParameters.h"

namespace calibration_fixtures {

// The character string a call throws; "" when it throws nothing.
template <typename F>
std::string thrownText(F&& call) {
  try {
    call();
  } catch (const char* text) {
    return text;
  }
  return "";
}

// Drift factors 1 at every temperature: 72 rows from -10 to 61 degrees.
inline huemetry::TemperatureDriftParameters flatDrift() {
  double ones[72][4];
  for (int i = 0; i < 72; ++i) {
    ones[i][0] = -10.0 + i;
    ones[i][1] = ones[i][2] = ones[i][3] = 1.0;
  }
  return huemetry::TemperatureDriftParameters(&ones[0][0], 72);
}

// The 24-target chart with measures that roughly follow its references and a black/white
// reference pair, on the default drift table.
inline huemetry::CalibrationParameters chartCalibration() {
  using namespace huemetry;
  CalibrationParameters p;
  p.calibrationData = CalibrationData(TARGETS_CHART_24, 0);
  ColorADC measures[24];
  bool enabled[24];
  for (int i = 0; i < 24; ++i) {
    const ColorXYZ& r = p.calibrationData.calibrationTargets[i];
    measures[i] =
        ColorADC(static_cast<int>(r.X * 300 + 40 + 7 * i), static_cast<int>(r.Y * 290 + 35),
                 static_cast<int>(r.Z * 120 + 20 + (i % 5)), 25.0 + 0.1 * i);
    enabled[i] = true;
  }
  p.calibrationData.setDeviceMeasures(measures, enabled, 24);
  p.calibrationData.calibrationTargetMeasures =
      TargetMeasures(ColorADC(40, 35, 20, 24.0), ColorADC(30000, 29000, 12000, 26.0));
  return p;
}

// The targets of the target file already in the working folder with the given measures, all
// enabled, flat drift and a black/white reference of 0 and 1000 counts, so that the corrected
// values are the raw counts.
inline huemetry::CalibrationParameters fileCalibration(const huemetry::ColorADC* measures,
                                                       unsigned int count) {
  using namespace huemetry;
  CalibrationParameters p;
  p.temperatureDriftParameters = flatDrift();
  p.calibrationData = CalibrationData(TARGETS_FROM_FILE, 0);
  bool enabled[32];
  for (bool& e : enabled) e = true;
  p.calibrationData.setDeviceMeasures(measures, enabled, count);
  // After the data's assignment, which takes the black/white pair of the value assigned.
  p.calibrationData.calibrationTargetMeasures =
      TargetMeasures(ColorADC(0, 0, 0, 25.0), ColorADC(1000, 1000, 1000, 25.0));
  return p;
}

}  // namespace calibration_fixtures
