#pragma once
// Which of the eight thresholds of a color class is meant: its three coordinates, their
// differences from a reference, the total difference, or none.

#include <cstdint>

namespace huemetry {

enum ThresholdCoordinate : std::int32_t {
  COORDINATE_1 = 0,
  COORDINATE_2 = 1,
  COORDINATE_3 = 2,
  DIFFERENCE_1 = 3,
  DIFFERENCE_2 = 4,
  DIFFERENCE_3 = 5,
  TOTAL_DIFFERENCE = 6,
  NONE = 7,
};

}  // namespace huemetry
