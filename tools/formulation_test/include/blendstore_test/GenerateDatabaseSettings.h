#pragma once
// What mode 1 generates: how many colors, and the products, ingredients and quantities that
// formulas are drawn from, as read from the settings file.

#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace blendstore_test {

// The settings file that mode 1 reads in the working folder.
extern const std::string settingsFileName;

struct GenerateDatabaseSettings {
  std::vector<std::string> products;
  std::vector<std::string> ingredients;
  std::vector<double> quantities;
  std::uint32_t totColors = 0;
};

// Lines of "KEY value": TOT_COLORS, PRODUCT, INGREDIENT, QUANTITY; an unknown key is named on
// standard output and skipped. Throws std::runtime_error "Can't load <file> configuration
// file" when the file cannot be opened, std::runtime_error for a line over 255 characters or a
// read error, and the conversions' exceptions for a number that is none or out of range (a
// negative TOT_COLORS included). On a throw the record keeps what was read before.
void loadGenerateDatabaseSettings(GenerateDatabaseSettings& settings,
                                  const std::string& fileName = settingsFileName);

// The settings as the tool shows them before generating; quantities as %g prints them.
void printGenerateDatabaseSettings(const GenerateDatabaseSettings& settings,
                                   std::ostream& out = std::cout);

}  // namespace blendstore_test
