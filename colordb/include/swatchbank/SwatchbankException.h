#pragma once
// The base of every error the color database library raises. Catch this type (or
// std::exception) to catch them all; what() gives the error's text.

#include <exception>

#include "swatchbank/SwatchbankExport.h"

namespace swatchbank {

class SWATCHBANK_EXPORT SwatchbankException : public std::exception {
 public:
  SwatchbankException() noexcept = default;
  SwatchbankException(const SwatchbankException&) noexcept = default;
  SwatchbankException& operator=(const SwatchbankException&) noexcept = default;
  ~SwatchbankException() override;

  const char* what() const noexcept override = 0;
};

}  // namespace swatchbank
