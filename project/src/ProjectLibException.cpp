#include "krx520_interface_project_lib/ProjectLibException.h"

namespace krx520_interface_project_lib {

// Defined here so that the class's type information lives in the library alone.
ProjectLibException::~ProjectLibException() = default;

const char* ProjectLibException::what() const noexcept { return text_; }

}  // namespace krx520_interface_project_lib
