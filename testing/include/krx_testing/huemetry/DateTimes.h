#pragma once
// A date-time written field by field, for tests that compare stored or printed dates.

#include "huemetry/DateTime.h"

namespace krx_testing {

inline huemetry::DateTime dateTimeOf(unsigned year, unsigned month, unsigned day, unsigned hour,
                                     unsigned minute, unsigned second) {
  huemetry::DateTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

}  // namespace krx_testing
