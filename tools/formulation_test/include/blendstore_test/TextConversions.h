#pragma once
// String-to-number conversions and the tail of a string, failing with the exception types and
// texts that the tool reports ("invalid stoi argument", "invalid string position", ...).

#include <string>

namespace blendstore_test {

// Leading white space, an optional sign and decimal digits; anything after them is ignored.
// std::invalid_argument "invalid stoi argument" without digits, std::out_of_range "stoi
// argument out of range" outside the signed 32-bit range.
int toInt(const std::string& text);

// A real number as strtod reads it after leading white space; anything after it is ignored.
// std::invalid_argument "invalid stod argument" without a number, std::out_of_range "stod
// argument out of range" when it overflows or underflows a double.
double toDouble(const std::string& text);

// The last `count` characters; std::out_of_range "invalid string position" when the text is
// shorter.
std::string lastCharacters(const std::string& text, std::size_t count);

}  // namespace blendstore_test
