#pragma once
// A four-number version: every library of the kit answers its own file version in this
// record, and the device library the firmware version of a device.

#include <cstddef>
#include <cstdint>

#include "huemetry/HuemetryExport.h"

namespace huemetry {

struct Version {
  std::uint32_t major;
  std::uint32_t minor;
  std::uint32_t build;
  std::uint32_t revision;
};
static_assert(sizeof(Version) == 16, "Version crosses library boundaries by value");
static_assert(offsetof(Version, major) == 0 && offsetof(Version, minor) == 4 &&
                  offsetof(Version, build) == 8 && offsetof(Version, revision) == 12,
              "Version field order is part of the interface");

// The file version of the color analysis library, or four zeros when it cannot be read.
extern "C" HUEMETRY_EXPORT Version getHuemetryVersion();

}  // namespace huemetry
