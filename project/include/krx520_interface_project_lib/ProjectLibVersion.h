#pragma once
// The file version of the project file library. Every binary snapshot and project file carries
// it, and a project's reader tells the old layout from the record layout by the writer's version,
// so the library's own version stays above 1.10.

#include "huemetry/Version.h"
#include "krx520_interface_project_lib/ProjectLibExport.h"

namespace krx520_interface_project_lib {

// Reads the version anew from the library's own file on each call. Throws ProjectLibException
// "Can't read info version" when the file carries no version, "Error reading info version" when
// the file cannot be read, and "Error searching for version number" when its version holds no
// version numbers.
extern "C" KRX520_PROJECT_LIB_EXPORT huemetry::Version getKRX520InterfaceProjectLibVersion();

}  // namespace krx520_interface_project_lib
