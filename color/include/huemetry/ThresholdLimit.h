#pragma once
// The lower and upper bound that the application allows for one threshold of a color class
// (a coordinate, a coordinate difference or the total difference).

#include <cstddef>

namespace huemetry {

struct ThresholdLimit {
  double min = 0.0;
  double max = 0.0;
};

static_assert(sizeof(ThresholdLimit) == 16, "ThresholdLimit crosses library boundaries by value");
static_assert(offsetof(ThresholdLimit, min) == 0 && offsetof(ThresholdLimit, max) == 8,
              "ThresholdLimit field order is part of the interface");

}  // namespace huemetry
