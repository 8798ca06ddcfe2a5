#include "huemetry/DateTime.h"

#include <cstdio>
#include <ctime>

namespace huemetry {

DateTime::DateTime() : year(0), month(0), day(0), hour(0), minute(0), second(0) {
  setCurrDateTime();
}

void DateTime::setCurrDateTime() { setDateTime(static_cast<long long>(std::time(nullptr))); }

void DateTime::setDateTime(long long t) {
  const std::time_t seconds = static_cast<std::time_t>(t);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return;
  // The runtime's years since 1900 may be any int: adding 1900 in int could overflow, and a
  // year before 0 has no unsigned value. Such a time is as unrepresentable as one the runtime
  // refuses.
  const long long fullYear = static_cast<long long>(local.tm_year) + 1900;
  if (fullYear < 0) return;
  year = static_cast<std::uint32_t>(fullYear);
  month = static_cast<std::uint32_t>(local.tm_mon + 1);
  day = static_cast<std::uint32_t>(local.tm_mday);
  hour = static_cast<std::uint32_t>(local.tm_hour);
  minute = static_cast<std::uint32_t>(local.tm_min);
  second = static_cast<std::uint32_t>(local.tm_sec);
}

void DateTime::printDateTime(char* out, DateTimePrintFormat format) const {
  const char* pattern;
  std::size_t size;  // stated length plus the terminating zero
  switch (format) {
    case ISO_8601:
      pattern = "%04u-%02u-%02uT%02u:%02u:%02u.000";
      size = 24;
      break;
    case DATE_SPACE_TIME:
      pattern = "%04u-%02u-%02u %02u:%02u:%02u";
      size = 20;
      break;
    default:
      throw "Not a valid DateTimePrintFormat";
  }
  // Printed into a buffer large enough for any field values, then cut, so that the caller's
  // buffer never receives more than the format's stated length.
  char text[96];
  std::snprintf(text, sizeof text, pattern, year, month, day, hour, minute, second);
  std::size_t i = 0;
  for (; i + 1 < size && text[i] != '\0'; ++i) out[i] = text[i];
  out[i] = '\0';
}

int DateTime::compare(const DateTime& other) const {
  const std::uint32_t mine[] = {year, month, day, hour, minute, second};
  const std::uint32_t theirs[] = {other.year, other.month,  other.day,
                                  other.hour, other.minute, other.second};
  for (int i = 0; i < 6; ++i) {
    if (mine[i] > theirs[i]) return 1;
    if (mine[i] < theirs[i]) return -1;
  }
  return 0;
}

}  // namespace huemetry
