/*
 * Turns text into numbers with the C library's strtol and strtod, throwing std::invalid_argument
 * when no number starts the text and std::out_of_range when it does not fit; lastCharacters cuts
 * the tail of a string. Text after the leading number is ignored, so "12abc" gives 12.
 */
#include "blendstore_test/TextConversions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace blendstore_test {

int toInt(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtol sets errno only on failure, so a stale ERANGE from an earlier call would otherwise
  // refuse a good number.
  errno = 0;
  const long value = std::strtol(begin, &end, 10);
  if (end == begin) throw std::invalid_argument("invalid stoi argument");
  // Where long is wider than int, strtol takes 2147483648 without ERANGE; the INT_MIN and INT_MAX
  // bounds are what refuse it.
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) {
    throw std::out_of_range("stoi argument out of range");
  }
  return static_cast<int>(value);
}

double toDouble(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(begin, &end);
  if (end == begin) throw std::invalid_argument("invalid stod argument");
  if (errno == ERANGE) throw std::out_of_range("stod argument out of range");
  return value;
}

std::string lastCharacters(const std::string& text, std::size_t count) {
  // A count equal to the size returns the whole string; one more throws, e.g. "abc" with 4.
  if (text.size() < count) throw std::out_of_range("invalid string position");
  return text.substr(text.size() - count);
}

}  // namespace blendstore_test
