#pragma once
// One raw device measure: the counts of the three channels and the sensor temperature.

#include <cstddef>
#include <cstdint>

#include "huemetry/HuemetryExport.h"

namespace huemetry {

class ColorGeneric;

class HUEMETRY_EXPORT ColorADC {
 public:
  std::int32_t adc1;
  std::int32_t adc2;
  std::int32_t adc3;
  double temperature;  // degrees Celsius

  constexpr ColorADC() : adc1(0), adc2(0), adc3(0), temperature(0) {}
  constexpr ColorADC(int adc1, int adc2, int adc3, double temperature)
      : adc1(adc1), adc2(adc2), adc3(adc3), temperature(temperature) {}

  // The three counts as doubles; the temperature is dropped.
  ColorGeneric toGeneric() const;
};

static_assert(sizeof(ColorADC) == 24, "crosses library boundaries by value");
static_assert(offsetof(ColorADC, adc1) == 0 && offsetof(ColorADC, adc2) == 4 &&
                  offsetof(ColorADC, adc3) == 8 && offsetof(ColorADC, temperature) == 16,
              "ColorADC field order is part of the interface");

}  // namespace huemetry

#include "huemetry/Colors.h"
