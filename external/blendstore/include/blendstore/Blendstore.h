#pragma once
// Everything the formulation database library offers its callers.

#include "blendstore/BlendstoreVersion.h"
#include "blendstore/ColorFormula.h"
#include "blendstore/FormulatedColor.h"
#include "blendstore/FormulationDatabase.h"
#include "blendstore/FormulationFormSelection.h"
