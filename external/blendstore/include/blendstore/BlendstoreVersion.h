#pragma once
// The file version of the formulation database library.

#include "blendstore/BlendstoreExport.h"
#include "huemetry/Version.h"

namespace blendstore {

// Throws std::runtime_error when the library's own file carries no readable version.
extern "C" BLENDSTORE_EXPORT huemetry::Version getBlendstoreVersion();

}  // namespace blendstore
