#pragma once
// Takes the fields of one text import line in order, the way the format reads them
// (label ";" number, label ";" name, name ";" c1 ";" c2 ";" c3), and tells whether each one
// is there and well formed, so that the importer never goes on with a field it did not get.

#include <cstddef>
#include <string_view>

#include "ImportLineReader.h"

namespace swatchbank {

class ImportLineFields {
 public:
  // A label (or a color's name) is read into a field of this many characters.
  static constexpr std::size_t kMaxLabelLength = 100;

  explicit ImportLineFields(std::string_view line);

  // The text up to the next ';', which is taken too; it may not be longer than
  // kMaxLabelLength, nor empty unless `mayBeEmpty`.
  bool label(std::string_view& text, bool mayBeEmpty);
  // After white space, an unsigned decimal number (a sign is allowed and applies modulo the
  // width, as the runtime's unsigned conversion does).
  bool unsignedNumber(unsigned long& value);
  // After white space, an integer in decimal, 0x-prefixed hexadecimal or 0-prefixed octal.
  bool integer(long& value);
  // After white space, the characters up to the next white space or the end of the line.
  bool word(std::string_view& text);
  // After white space, a finite single-precision number.
  bool real(float& value);
  // A ';' right here, without white space before it.
  bool separator();

 private:
  // Kept zero-terminated for the runtime's number conversions.
  char text_[ImportLineReader::kMaxLineLength + 1];
  std::size_t length_;
  std::size_t position_ = 0;
};

}  // namespace swatchbank
