/*
 * Builds each error from its code into a fixed text held inside the exception, so what() returns a
 * buffer that lives as long as the object; raise is the library's single throw point.
 */
#include "swatchbank/ColorDatabaseException.h"

#include <cstring>

#include "ColorDatabaseErrorTexts.h"
#include "ColorDatabaseErrors.h"

namespace ColorDatabaseExceptions {

// text_ starts all zero and at most size - 1 bytes are copied, so the text stays terminated.
ColorDatabaseException::ColorDatabaseException(unsigned code) noexcept : text_{} {
  std::strncpy(text_, swatchbank::colorDatabaseErrorText(code), sizeof(text_) - 1);
}

ColorDatabaseException::ColorDatabaseException(const ColorDatabaseException& other) noexcept
    : SwatchbankException(other) {
  std::memcpy(text_, other.text_, sizeof(text_));
}

ColorDatabaseException& ColorDatabaseException::operator=(
    const ColorDatabaseException& other) noexcept {
  SwatchbankException::operator=(other);
  // memmove keeps self-assignment defined.
  std::memmove(text_, other.text_, sizeof(text_));
  return *this;
}

ColorDatabaseException::~ColorDatabaseException() = default;

const char* ColorDatabaseException::what() const noexcept { return text_; }

}  // namespace ColorDatabaseExceptions

namespace swatchbank {

void raise(ErrorCode code) {
  throw ColorDatabaseExceptions::ColorDatabaseException(static_cast<unsigned>(code));
}

}  // namespace swatchbank
