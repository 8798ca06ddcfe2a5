/*
 * Copies one import line into a fixed, zero-terminated buffer, cutting it to 254 characters, and
 * keeps a read position that starts at 0. Each field method reads from that position and moves it
 * past the field only when the field is there and well formed. A caller therefore asks for fields
 * in the format's order and stops at the first false.
 */
#include "ImportLineFields.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace swatchbank {

namespace {

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

ImportLineFields::ImportLineFields(std::string_view line)
    : length_(line.size() < sizeof text_ ? line.size() : sizeof text_ - 1) {
  std::memcpy(text_, line.data(), length_);
  text_[length_] = '\0';
}

bool ImportLineFields::label(std::string_view& text, bool mayBeEmpty) {
  // The search is bounded by length_, so a ';' beyond the stored characters is never found.
  const void* found = std::memchr(text_ + position_, ';', length_ - position_);
  if (found == nullptr) return false;
  const std::size_t end = static_cast<const char*>(found) - text_;
  const std::size_t size = end - position_;
  // A label of exactly 100 characters is accepted; 101 fails.
  if (size > kMaxLabelLength || (size == 0 && !mayBeEmpty)) return false;
  text = std::string_view(text_ + position_, size);
  position_ = end + 1;
  return true;
}

bool ImportLineFields::unsignedNumber(unsigned long& value) {
  const char* start = text_ + position_;
  char* end = nullptr;
  // strtoul skips leading white space itself and stops at the buffer's terminator at the latest.
  value = std::strtoul(start, &end, 10);
  if (end == start) return false;
  position_ = end - text_;
  return true;
}

bool ImportLineFields::integer(long& value) {
  const char* start = text_ + position_;
  char* end = nullptr;
  value = std::strtol(start, &end, 0);
  if (end == start) return false;
  position_ = end - text_;
  return true;
}

bool ImportLineFields::word(std::string_view& text) {
  while (position_ < length_ && isBlank(text_[position_])) ++position_;
  const std::size_t start = position_;
  while (position_ < length_ && !isBlank(text_[position_])) ++position_;
  text = std::string_view(text_ + start, position_ - start);
  // Only blanks left, or the end of the line, gives an empty view and false.
  return !text.empty();
}

bool ImportLineFields::real(float& value) {
  const char* start = text_ + position_;
  char* end = nullptr;
  value = std::strtof(start, &end);
  // On false, `value` has already been overwritten but the position has not moved.
  if (end == start || !std::isfinite(value)) return false;
  position_ = end - text_;
  return true;
}

bool ImportLineFields::separator() {
  if (position_ >= length_ || text_[position_] != ';') return false;
  ++position_;
  return true;
}

}  // namespace swatchbank
