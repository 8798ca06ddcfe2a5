#pragma once
// The test tool's entry and its modes: 0 converts a CSV formulation database to binary, 1
// generates one from the settings file, 2 checks a database file end to end (reload, both
// forms, the color database export and a sample PDF report).

#include <string>
#include <vector>

#include "blendstore/ColorFormula.h"
#include "huemetry/ColorRGB.h"
#include "huemetry/Version.h"

namespace blendstore_test {

extern const std::string programName;

// The parser's help text: eight lines, the descriptions from column 39.
std::string usageText();
// The formulation library's version, its four numbers joined by ".".
std::string versionText(const huemetry::Version& version);

// Mode 0: <name>.csv to <name>.bin beside it; 0, or -1 when the load fails.
int convertCsvDatabaseToBin(const std::string& fileName);
// Mode 2: 0, or -1 when the load or the report fails.
int checkDatabaseFile(const std::string& fileName);

// One sRGB color per ingredient of the formula, from four draws of the C library's generator
// seeded with `seed` (cyan, magenta, yellow, black, each 0 to 99 percent).
std::vector<huemetry::ColorRGB> drawIngredientColors(const blendstore::ColorFormula& formula,
                                                     unsigned seed);

// The whole program: the exit code, 0 or -1; the parser ends the process itself with 0 after
// help or version and with 1 after a malformed argument.
int runBlendstoreTest(int argc, const char* const argv[]);

}  // namespace blendstore_test
