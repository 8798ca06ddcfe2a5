#pragma once
// The device library's error codes, named for the code that raises them. The numbers are what
// callers see in KRX520Exception::code; the texts live in KRX520ErrorTexts.cpp.

namespace KRX520Exceptions {

enum ErrorCode : int {
  GENERAL_FAILURE = 0,
  NOT_A_VALID_PARAMETER = 1,
  NO_DEVICE_FOUND = 2,
  DEVICE_NOT_CONNECTED = 3,
  THREAD_TIMEOUT = 4,
  MAX_TIME_IS_255 = 5,
  REQUEST_TIMEOUT = 6,
  UNCLAIMED_DATA_ON_SERIAL = 7,  // kept in the vocabulary; nothing raises it
  RESOURCE_BUSY = 8,             // connect on an object that is connected already
  UNATTENDED_FIRST_UP = 9,
  UNATTENDED_FIRST_DOWN = 10,
  UNATTENDED_SECOND_UP = 11,  // kept in the vocabulary; nothing raises it
  UNATTENDED_SECOND_DOWN = 12,
  BUTTON_EVENT_TIMEOUT = 13,
  FIRMWARE_ERROR = 14,
  UNATTENDED_MODULE_RESPONSE = 15,
  FUNCTION_NOT_IMPLEMENTED = 17,
  DATA_NOT_SENT = 18,
  MESSAGE_FORMAT_ERROR = 19,  // a sample count beyond the buffer
  MESSAGE_CRC_ERROR = 20,     // kept in the vocabulary; nothing raises it
};

// The fixed text of `code`, or "Unknown exception" for a code without one.
const char* errorText(int code);

}  // namespace KRX520Exceptions
