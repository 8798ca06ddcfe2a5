#pragma once
// The error codes of the color database library and the one way the library raises them.

namespace swatchbank {

enum class ErrorCode : unsigned {
  GeneralFailure = 1,
  InvalidParameter = 2,
  NullPointer = 3,
  IndexOutOfRange = 4,
  CannotOpenFile = 5,
  CannotCloseFile = 6,
  CannotLoadFile = 7,
  CannotSaveFile = 8,
  InvalidFile = 9,
  NotImplemented = 10,
  ReadOnly = 11,
  InvalidGroup = 12,
  GroupsPoolFull = 13,
  NoGroups = 14,
  WrongPassword = 16,
  Unknown = 0,  // any code without a text of its own reads "Unknown exception"
};

// Throws ColorDatabaseExceptions::ColorDatabaseException built from `code`.
[[noreturn]] void raise(ErrorCode code);

}  // namespace swatchbank
