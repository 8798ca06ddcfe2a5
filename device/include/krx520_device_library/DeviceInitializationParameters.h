#pragma once
// The eight sensor settings of a device, from which the library builds the sensor's 16-bit
// configuration word; what each means to the sensor is the device's own business.

#include <cstddef>
#include <cstdint>

namespace krx520_device_library {

struct DeviceInitializationParameters {
  std::int8_t setting0;  // configuration bits 4 to 6
  std::int8_t setting1;  // configuration bits 0 to 3; also control register 25
  std::int8_t setting2;  // configuration bits 11 to 12
  std::int8_t setting3;  // configuration bits 9 to 10 when setting7 is not 0; also register 28
  std::int8_t setting4;  // control register 14
  std::int8_t setting5;  // control register 24
  std::int8_t setting6;  // control register 26
  std::int8_t setting7;  // not 0: sets configuration bit 8 and lets setting3 in; also register 27
};

static_assert(sizeof(DeviceInitializationParameters) == 8, "crosses library boundaries by value");
static_assert(offsetof(DeviceInitializationParameters, setting0) == 0 &&
                  offsetof(DeviceInitializationParameters, setting3) == 3 &&
                  offsetof(DeviceInitializationParameters, setting7) == 7,
              "DeviceInitializationParameters field order is part of the interface");

}  // namespace krx520_device_library
