#pragma once
// The local calendar date and clock time of an event, to the second: when a calibration or a
// target measure was taken, when a device stored its calibration, when a database item was made.

#include <cstddef>
#include <cstdint>

#include "huemetry/HuemetryExport.h"

namespace huemetry {

enum DateTimePrintFormat : std::int32_t {
  ISO_8601 = 0,         // "2024-03-05T09:07:02.000": 23 characters, buffer of 24
  DATE_SPACE_TIME = 1,  // "2024-03-05 09:07:02": 19 characters, buffer of 20
};

class HUEMETRY_EXPORT DateTime {
 public:
  // Fields are filled directly by the device and database libraries from stored bytes,
  // so nothing guarantees the ranges the local-time conversion gives.
  std::uint32_t year;
  std::uint32_t month;   // 1 to 12
  std::uint32_t day;     // 1 to 31
  std::uint32_t hour;    // 0 to 23
  std::uint32_t minute;  // 0 to 59
  std::uint32_t second;  // 0 to 59

  // The current local time.
  DateTime();
  DateTime(const DateTime&) = default;
  DateTime(DateTime&&) = default;
  DateTime& operator=(const DateTime&) = default;
  DateTime& operator=(DateTime&&) = default;

  void setCurrDateTime();
  // `t` is seconds since 1970-01-01 00:00:00 UTC, stored as local time. A time the local-time
  // conversion cannot represent, or one before the year 0, leaves the value unchanged.
  void setDateTime(long long t);

  // Writes the text of `format` and a terminating zero into `out`, which must hold 24 bytes for
  // ISO_8601 and 20 for DATE_SPACE_TIME. Fields wider than the format (a 5-digit year) are cut
  // at that length: never more than those bytes are written. Another format throws the
  // character string "Not a valid DateTimePrintFormat" and writes nothing.
  void printDateTime(char* out, DateTimePrintFormat format) const;

  // 1 when later than `other`, -1 when earlier, 0 when equal; fields compared as unsigned
  // numbers from year down to second.
  int compare(const DateTime& other) const;
};

static_assert(sizeof(DateTime) == 24, "DateTime crosses library boundaries by value");
static_assert(offsetof(DateTime, year) == 0 && offsetof(DateTime, month) == 4 &&
                  offsetof(DateTime, day) == 8 && offsetof(DateTime, hour) == 12 &&
                  offsetof(DateTime, minute) == 16 && offsetof(DateTime, second) == 20,
              "DateTime field order is part of the interface");

}  // namespace huemetry
