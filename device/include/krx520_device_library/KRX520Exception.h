#pragma once
// The one exception the device control library throws for failures it detects itself: an
// error code and the fixed text of that code, carried inside the object, and the codes by name.

#include <cstdint>

#include "krx520_device_library/KRX520DeviceException.h"
#include "krx520_device_library/KRX520DeviceExport.h"

namespace KRX520Exceptions {

// The codes a KRX520Exception carries, named for what raises them, so that a caller can write
// `e.code == KRX520Exceptions::REQUEST_TIMEOUT`. The numbers never change; 16 is no code.
enum ErrorCode : int {
  GENERAL_FAILURE = 0,  // the version query; a stored target set that doesn't hold together
  NOT_A_VALID_PARAMETER = 1,
  NO_DEVICE_FOUND = 2,       // connect: no device, or stopped by a disconnect or destroy()
  DEVICE_NOT_CONNECTED = 3,  // a register transaction on a closed port
  THREAD_TIMEOUT = 4,        // kept in the vocabulary; never reaches a caller
  MAX_TIME_IS_255 = 5,
  REQUEST_TIMEOUT = 6,  // no reply in time, or none can come (KRX520DeviceInterface.h, Threads)
  UNCLAIMED_DATA_ON_SERIAL = 7,  // kept in the vocabulary; nothing raises it
  RESOURCE_BUSY = 8,             // connect on an object that is connected already
  UNATTENDED_FIRST_UP = 9,       // waitButtonEvent
  UNATTENDED_FIRST_DOWN = 10,
  UNATTENDED_SECOND_UP = 11,  // kept in the vocabulary; nothing raises it
  UNATTENDED_SECOND_DOWN = 12,
  BUTTON_EVENT_TIMEOUT = 13,        // no gesture within the time-out, or destroy() ended the wait
  FIRMWARE_ERROR = 14,              // the device refused the request (a non-zero status)
  UNATTENDED_MODULE_RESPONSE = 15,  // the reply came from another module
  FUNCTION_NOT_IMPLEMENTED = 17,    // needs firmware 1.2 or later
  DATA_NOT_SENT = 18,               // the request did not go out whole
  MESSAGE_FORMAT_ERROR = 19,        // a sample count beyond the buffer
  MESSAGE_CRC_ERROR = 20,           // kept in the vocabulary; nothing raises it
};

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
