#pragma once
// The drift table a device has until its own is stored: 31 rows from 13 to 43 degrees.

namespace huemetry {

inline constexpr unsigned int kDefaultTemperatureDriftRows = 31;

// {temperature in degrees Celsius, factor of channel 1, channel 2, channel 3}
extern const double kDefaultTemperatureDriftLUT[kDefaultTemperatureDriftRows][4];

}  // namespace huemetry
