#pragma once
// The temperature drift table of a device: per sensor temperature, one sensitivity factor per
// channel, multiplied into a raw count before any other correction of the calibration.

#include <cstddef>
#include <cstdint>

#include "huemetry/Colors.h"
#include "huemetry/HuemetryExport.h"

namespace huemetry {

// Lowest and highest temperature, in degrees Celsius, of the rows of a drift table in use.
struct HUEMETRY_EXPORT TemperatureDriftLUTBounds {
  double minTemperature;  // temperature of row 0
  double maxTemperature;  // temperature of the last row in use

  TemperatureDriftLUTBounds();
};

static_assert(sizeof(TemperatureDriftLUTBounds) == 16,
              "TemperatureDriftLUTBounds crosses library boundaries by value");
static_assert(offsetof(TemperatureDriftLUTBounds, minTemperature) == 0 &&
                  offsetof(TemperatureDriftLUTBounds, maxTemperature) == 8,
              "TemperatureDriftLUTBounds field order is part of the interface");

// Up to 72 rows one degree apart, each {temperature, factor 1, factor 2, factor 3}. A lookup
// takes row i as the temperature minTemperature + i; the temperature column is only carried.
class HUEMETRY_EXPORT TemperatureDriftParameters {
 public:
  static constexpr unsigned int kLutCapacity = 72;

  double lut[kLutCapacity][4];
  std::uint32_t totLUTEntries;  // rows in use, counted from row 0: 1 to 72
  TemperatureDriftLUTBounds lutBounds;

  // The built-in table: 31 rows from 13 to 43 degrees.
  TemperatureDriftParameters();
  // `n` rows of four doubles, row after row; the bounds are the temperatures of the first and
  // the last row. A row count outside 1 to 72 throws "Invalid step number.".
  TemperatureDriftParameters(double* lut, unsigned int n);
  // `n` rows of zero factors whose temperature column is spread over the bounds (see
  // setTemperatureStepsGivenLUTBounds). A row count outside 1 to 72 throws "Invalid step number.".
  TemperatureDriftParameters(TemperatureDriftLUTBounds bounds, unsigned int n);

  TemperatureDriftParameters(const TemperatureDriftParameters&) = default;
  TemperatureDriftParameters& operator=(const TemperatureDriftParameters&) = default;

  // As the array constructor on an existing table; rows from `n` on keep their values. A row
  // count outside 1 to 72 throws "Invalid step number." and changes nothing.
  void setTemperatureDriftLUT(double* lut, unsigned int n);

  // Reads a drift table file. Throws the character strings "Can't open Temperature LUT file.",
  // "Invalid step number." (row count outside 1 to 72), "Invalid scale." (missing, zero or not
  // finite) and "Invalid Temperature LUT file." (a missing or malformed word or number); on any
  // of them the table is unchanged.
  void setTemperatureDriftLUT(const char* path);

  // Writes the drift table file with the factors as integers floor(scale * f + 0.5). The file
  // is written beside the path and takes its place only once complete, so a failed export
  // leaves the previous file as it was (a symbolic link is followed), but for a failed flush
  // of the folder after the move (an I/O error), which fails the export with the new file in
  // place. Throws "Can't open Temperature LUT file.", "Can't write Temperature LUT file.",
  // "Invalid step number." (a row count outside 1 to 72), "Invalid scale." (zero, not finite, or
  // longer than the reader takes once printed) and "Temperature LUT value out of range." (a scaled
  // factor that is not a 32-bit integer, or a temperature that is not finite or prints longer than
  // the 63 characters the reader takes); the values are checked before the file is touched.
  void exportTemperatureDriftLUT(const char* path, double scale) const;

  // The three channel factors at `temperature`, linearly interpolated between the bracketing
  // rows; outside the bounds the first or the last row.
  ColorGeneric getTemperatureDriftScalingFactor(double temperature) const;

  // The rows that bracket `temperature`. Throws "Invalid step number." for a row count outside
  // 1 to 72, "Not a valid temperature" for a temperature that is not a number and "Temperature
  // outside the LUT" when the bounds reach past the rows in use, so that the lower row would
  // lie past the last one.
  void computeTemperatureIndex(double temperature, unsigned int& lower, unsigned int& upper) const;

  // The straight line through (x0, y0) and (x1, y1) at x.
  static double interpolateValues(double x0, double y0, double x1, double y1, double x);

 private:
  void setTemperatureStepsGivenLUTBounds();
};

static_assert(sizeof(TemperatureDriftParameters) == 2328,
              "TemperatureDriftParameters crosses library boundaries by value");
static_assert(offsetof(TemperatureDriftParameters, lut) == 0 &&
                  offsetof(TemperatureDriftParameters, totLUTEntries) == 2304 &&
                  offsetof(TemperatureDriftParameters, lutBounds) == 2312,
              "TemperatureDriftParameters field order is part of the interface");

}  // namespace huemetry
