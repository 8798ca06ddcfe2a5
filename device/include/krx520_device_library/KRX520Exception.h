#pragma once
// The one exception the device control library throws for failures it detects itself: an
// error code and the fixed text of that code, carried inside the object.

#include <cstdint>

#include "krx520_device_library/KRX520DeviceException.h"
#include "krx520_device_library/KRX520DeviceExport.h"

namespace KRX520Exceptions {

class KRX520_DEVICE_EXPORT KRX520Exception : public krx520_device_library::KRX520DeviceException {
 public:
  // `code` is kept as given; a code without a text of its own (16, negative, above 20)
  // reads "Unknown exception".
  explicit KRX520Exception(int code);
  KRX520Exception(const KRX520Exception&) = default;
  KRX520Exception& operator=(const KRX520Exception&) = default;
  ~KRX520Exception() override;

  // Points into this object: valid as long as the object lives.
  const char* what() const noexcept override;

  char message[64];
  std::int32_t code;
};

static_assert(sizeof(KRX520Exception::message) == 64, "message field width is part of the layout");
// The fields, padded to the alignment and no more: the std::exception part, message, code.
static_assert(sizeof(KRX520Exception) >= sizeof(std::exception) + 64 + sizeof(std::int32_t) &&
                  sizeof(KRX520Exception) <
                      sizeof(std::exception) + 64 + sizeof(std::int32_t) + alignof(KRX520Exception),
              "KRX520Exception holds the std::exception part, message and code, nothing else");

}  // namespace KRX520Exceptions
