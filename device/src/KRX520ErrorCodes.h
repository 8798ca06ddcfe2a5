#pragma once
// The texts of the device library's error codes; the codes themselves are part of the installed
// KRX520Exception.h, since callers compare KRX520Exception::code with them.

#include "krx520_device_library/KRX520Exception.h"

namespace KRX520Exceptions {

// The fixed text of `code`, or "Unknown exception" for a code without one.
const char* errorText(int code);

}  // namespace KRX520Exceptions
