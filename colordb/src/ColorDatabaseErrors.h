#pragma once
// The error codes of the color database library, named for the failure they report, and the one
// way the library raises them. A code's number picks the text its exception carries (see
// ColorDatabaseErrorTexts.cpp).

namespace swatchbank {

enum ErrorCode : int {
  UNKNOWN = 0,  // any code without a text of its own reads "Unknown exception"
  GENERAL_FAILURE = 1,
  INVALID_PARAMETER = 2,
  NULL_POINTER = 3,
  INDEX_OUT_OF_RANGE = 4,
  CANNOT_OPEN_FILE = 5,
  CANNOT_CLOSE_FILE = 6,
  CANNOT_LOAD_FILE = 7,
  CANNOT_SAVE_FILE = 8,
  INVALID_FILE = 9,
  NOT_IMPLEMENTED = 10,
  READ_ONLY = 11,
  INVALID_GROUP = 12,
  GROUPS_POOL_FULL = 13,
  NO_GROUPS = 14,
  WRONG_PASSWORD = 16,
};

// Throws ColorDatabaseExceptions::ColorDatabaseException built from `code`.
[[noreturn]] void raise(ErrorCode code);

}  // namespace swatchbank
