#pragma once
// The one concrete error of the color database library: built from an error code, it carries
// that code's text and nothing else, so the text is all a catcher can read.

#include "swatchbank/SwatchbankException.h"

namespace ColorDatabaseExceptions {

class SWATCHBANK_EXPORT ColorDatabaseException : public swatchbank::SwatchbankException {
 public:
  // Codes and texts: 1 "General failure", 2 "Not a valid parameter", 3 "NULL pointer operation",
  // 4 "Index out of range", 5 "Can't open requested database file", 6 "Problem closing a file
  // handler", 7 "Can't load database file", 8 "Can't save database file", 9 "Not a valid
  // database file", 10 "Functionnot implemented", 11 "Operation on read only database",
  // 12 "Not a valid group ID", 13 "Groups pool is full", 14 "No groups created",
  // 16 "Wrong database password"; any other code "Unknown exception".
  explicit ColorDatabaseException(unsigned code) noexcept;
  ColorDatabaseException(const ColorDatabaseException& other) noexcept;
  ColorDatabaseException& operator=(const ColorDatabaseException& other) noexcept;
  ~ColorDatabaseException() override;

  const char* what() const noexcept override;

 private:
  char text_[64];
};

}  // namespace ColorDatabaseExceptions
