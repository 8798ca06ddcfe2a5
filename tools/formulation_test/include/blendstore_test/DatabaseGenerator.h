#pragma once
// Mode 1's random formulation database: colors with random L*a*b* values, each with formulas
// drawn from the products, quantities and ingredients of the settings.

#include <string>

#include "blendstore/FormulationDatabase.h"
#include "blendstore_test/GenerateDatabaseSettings.h"

namespace blendstore_test {

// Draws from the C library's pseudo-random generator (std::rand), which the caller seeds, in a
// fixed order: per color three draws for L*a*b*, one for the number of products and, per
// product, one for the number of quantities and, per formula, one for the number of
// ingredients and one per ingredient for its amount. The database is named after the output
// file: the part after its last '/' or '\' less its last four characters. Throws
// std::invalid_argument naming the setting when colors are asked for and the settings hold no
// PRODUCT, QUANTITY or INGREDIENT; the formulation library's exceptions pass unchanged.
blendstore::FormulationDatabase generateDatabase(const GenerateDatabaseSettings& settings,
                                                 const std::string& outputFileName);

// The database name that generateDatabase gives for an output file name.
std::string databaseNameOf(const std::string& outputFileName);

}  // namespace blendstore_test
