#pragma once
// A device sample buffer as the library reads it: the sample count that the device reports and
// room for every sample a device holds.

#include <cstddef>
#include <cstdint>

#include "huemetry/ColorADC.h"

namespace krx520_device_library {

struct SampleBuffer {
  static constexpr unsigned kSampleCapacity = 256;

  // As the device reported it, a negative count included.
  std::int32_t count = 0;
  // Sample i in entry i; entries from count on are all zero.
  huemetry::ColorADC samples[kSampleCapacity];
};

static_assert(sizeof(SampleBuffer) == 8 + 256 * sizeof(huemetry::ColorADC),
              "crosses library boundaries by value");
static_assert(offsetof(SampleBuffer, count) == 0 && offsetof(SampleBuffer, samples) == 8,
              "SampleBuffer field order is part of the interface");

}  // namespace krx520_device_library
