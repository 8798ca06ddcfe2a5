#pragma once
// The errors the project file library raises itself: a std::exception carrying one of the
// library's constant texts ("Not a valid log file name", "Not a valid project header", ...).
// The texts of short reads and writes ("Incomplete read", "Incomplete write") come as
// std::runtime_error, and a temporary folder that the system refuses to make or write as
// std::system_error naming the folder; errors of the color database library pass through
// unchanged.

#include <exception>

#include "krx520_interface_project_lib/ProjectLibExport.h"

namespace krx520_interface_project_lib {

class KRX520_PROJECT_LIB_EXPORT ProjectLibException : public std::exception {
 public:
  // `text` is a constant text that lives as long as the process (a string literal).
  explicit ProjectLibException(const char* text) noexcept : text_(text) {}
  ProjectLibException(const ProjectLibException&) noexcept = default;
  ProjectLibException& operator=(const ProjectLibException&) noexcept = default;
  ~ProjectLibException() override;

  const char* what() const noexcept override;

 private:
  const char* text_;
};

}  // namespace krx520_interface_project_lib
