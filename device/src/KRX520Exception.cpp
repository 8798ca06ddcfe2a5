#include "krx520_device_library/KRX520Exception.h"

#include <cstring>

#include "KRX520ErrorCodes.h"

namespace krx520_device_library {

KRX520DeviceException::~KRX520DeviceException() = default;

}  // namespace krx520_device_library

namespace KRX520Exceptions {

KRX520Exception::KRX520Exception(int errorCode) : message{}, code(errorCode) {
  // The whole field is zeroed first, so a copy never carries stray bytes and the text is
  // always terminated even if a table entry grew past the field.
  std::strncpy(message, errorText(errorCode), sizeof(message) - 1);
}

KRX520Exception::~KRX520Exception() = default;

const char* KRX520Exception::what() const noexcept { return message; }

}  // namespace KRX520Exceptions
