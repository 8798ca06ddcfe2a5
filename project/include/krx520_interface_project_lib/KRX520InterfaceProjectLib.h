#pragma once
// Everything the project file library offers its callers.

#include "krx520_interface_project_lib/KRX520InterfaceProject.h"
#include "krx520_interface_project_lib/LogData.h"
#include "krx520_interface_project_lib/ProjectLibException.h"
#include "krx520_interface_project_lib/ProjectLibVersion.h"
