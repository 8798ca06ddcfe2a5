#pragma once
// One named color of a database, copied by value through the database interface. The
// library reads only colorSpaces, name, group and date; the other fields belong to the caller.

#include <cstddef>
#include <cstdint>

#include "huemetry/DateTime.h"
#include "swatchbank/DatabaseItemColorSpaces.h"
#include "swatchbank/SwatchbankExport.h"

namespace swatchbank {

struct SWATCHBANK_EXPORT ColorDatabaseItem {
  DatabaseItemColorSpaces colorSpaces;
  char name[32];            // zero-terminated, at most 31 characters
  std::uint16_t group;      // group number; 0 is the default group
  char text[256];           // zero-terminated, at most 255 characters
  huemetry::DateTime date;  // sorting by date reads it
  std::int32_t value1;
  double value2;  // the database file keeps it in hundredths
  std::int32_t value3;
  std::uint8_t rawData[64];  // stored verbatim in the database file

  // Every field zero (rawData included), the colors at their defaults and date the local time
  // of construction.
  ColorDatabaseItem();
  ColorDatabaseItem(const ColorDatabaseItem& other) noexcept;
  ColorDatabaseItem(ColorDatabaseItem&& other) noexcept;
  ColorDatabaseItem& operator=(const ColorDatabaseItem& other) noexcept;
  ColorDatabaseItem& operator=(ColorDatabaseItem&& other) noexcept;
};

static_assert(sizeof(huemetry::ColorXYZ) == 32, "ColorXYZ: three doubles and a 2 x 32-bit pair");
// clang-format off
static_assert(offsetof(ColorDatabaseItem, colorSpaces) == 0 &&
                  offsetof(ColorDatabaseItem, name) == 512 &&
                  offsetof(ColorDatabaseItem, group) == 544 &&
                  offsetof(ColorDatabaseItem, text) == 546 &&
                  offsetof(ColorDatabaseItem, date) == 804 &&
                  offsetof(ColorDatabaseItem, value1) == 828 &&
                  offsetof(ColorDatabaseItem, value2) == 832 &&
                  offsetof(ColorDatabaseItem, value3) == 840 &&
                  offsetof(ColorDatabaseItem, rawData) == 844,
              "ColorDatabaseItem field order is part of the interface");
// clang-format on
static_assert(sizeof(ColorDatabaseItem) == 912, "ColorDatabaseItem crosses libraries by value");

}  // namespace swatchbank
