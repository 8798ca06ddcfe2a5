// The texts of the device library's error codes. They reach users as they stand, so they are
// kept word for word, the Italian text of code 6 included.

#include "KRX520ErrorCodes.h"

namespace KRX520Exceptions {

namespace {

// Indexed by code; code 16 has no text of its own.
const char* const kErrorTexts[] = {
    "General failure",                                     // 0
    "Not a valid parameter",                               // 1
    "No device found",                                     // 2
    "Device not connected (no ACK response)",              // 3
    "Thread timeout error",                                // 4
    "Max time is 255",                                     // 5
    "Richiesta in timeout",                                // 6
    "Unclaimed data on serial",                            // 7
    "Resource busy",                                       // 8
    "Unattended first up",                                 // 9
    "Unattended first down",                               // 10
    "Unattended second up",                                // 11
    "Unattended second down",                              // 12
    "Button event timeout",                                // 13
    "General error from firmware",                         // 14
    "Unattended module response",                          // 15
    nullptr,                                               // 16
    "Function not implemented for this firmware version",  // 17
    "Data not sent",                                       // 18
    "Error in message format",                             // 19
    "Error in message CRC",                                // 20
};

const char kUnknownText[] = "Unknown exception";

}  // namespace

const char* errorText(int code) {
  constexpr int count = static_cast<int>(sizeof(kErrorTexts) / sizeof(kErrorTexts[0]));
  if (code < 0 || code >= count || kErrorTexts[code] == nullptr) {
    return kUnknownText;
  }
  return kErrorTexts[code];
}

}  // namespace KRX520Exceptions
