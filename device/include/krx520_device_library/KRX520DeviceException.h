#pragma once
// What the device control library's clients catch for every failure the library detects
// itself; the text tells which (see KRX520Exception.h for the codes behind it).

#include <exception>

#include "krx520_device_library/KRX520DeviceExport.h"

namespace krx520_device_library {

class KRX520_DEVICE_EXPORT KRX520DeviceException : public std::exception {
 public:
  KRX520DeviceException() = default;
  KRX520DeviceException(const KRX520DeviceException&) = default;
  KRX520DeviceException& operator=(const KRX520DeviceException&) = default;
  ~KRX520DeviceException() override;

  const char* what() const noexcept override = 0;
};

}  // namespace krx520_device_library
