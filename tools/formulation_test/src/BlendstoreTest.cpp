/*
 * Runs the formulation test tool: runBlendstoreTest builds the command-line parser, reads the mode
 * and the file name, and hands them to conversion, generation or checking. Each mode works through
 * a FormulationDatabase, which it either loads from the file or generates, and then writes files
 * beside the input or in the working folder. Load failures are reported by load itself. Any other
 * exception from a mode reaches runBlendstoreTest, which writes it to standard output and returns
 * -1. Modes 1 and 2 seed the C library's generator from the clock, so their output differs from
 * run to run.
 */
#include "blendstore_test/BlendstoreTest.h"

#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "blendstore/BlendstoreVersion.h"
#include "blendstore/FormulationDatabase.h"
#include "blendstore_test/CommandLineParser.h"
#include "blendstore_test/DatabaseGenerator.h"
#include "blendstore_test/GenerateDatabaseSettings.h"
#include "blendstore_test/TextConversions.h"
#include "huemetry/ColorCMYK.h"
#include "krx520_report_manager/FormulationReport.h"
#include "platform/TerminalText.h"
#include "swatchbank/ColorDatabaseInterface.h"

namespace blendstore_test {

const std::string programName = "BlendstoreTest";

namespace {

// The report library finds its pictures below this Windows folder; it maps the folder to its
// own on Linux.
const char kImageFolder[] =
    "C:\\Users\\Public\\Documents\\Zelquor\\KRX52x Software Suite\\ini\\formulation\\";
// Passed as the report's last argument, apart from the absolute kImageFolder paths built in
// checkDatabaseFile.
const char kImagesFolderArgument[] = "images\\";

// Messages quote file names and what files hold: written escaped for the terminal.
void writeFailure(const char* heading, const std::exception& failure) {
  // Goes to standard output, like the tool's other messages; only the parser's errors use standard
  // error.
  std::cout << heading << '\n' << krx_platform::forTerminal(failure.what()) << '\n';
}

// Lets a unique_ptr end the color database through its destroy() member instead of delete.
struct DestroyColorDatabase {
  void operator()(swatchbank::ColorDatabaseInterface* database) const { database->destroy(); }
};

// Loads the file, or writes why not and answers false.
bool load(blendstore::FormulationDatabase& database, const std::string& fileName) {
  // Any std::exception from the load is caught here, so modes 0 and 2 answer -1 themselves instead
  // of reaching runBlendstoreTest's handler.
  try {
    database.loadFromFile(fileName);
    return true;
  } catch (const std::exception& e) {
    writeFailure("Exception during file load:", e);
    return false;
  }
}

int generateDatabaseFile(const std::string& fileName) {
  // Seeded from the clock before any draw, so each run generates a different database;
  // generateDatabase leaves the seeding to its caller.
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  GenerateDatabaseSettings settings;
  // Reads settingsFileName in the working folder; its exceptions, like generateDatabase's, reach
  // runBlendstoreTest's handler and give -1.
  loadGenerateDatabaseSettings(settings);
  printGenerateDatabaseSettings(settings);
  const blendstore::FormulationDatabase database = generateDatabase(settings, fileName);
  database.saveToFile(fileName);
  return 0;
}

int runMode(const std::string& mode, const std::string& fileName) {
  if (mode == "0") return convertCsvDatabaseToBin(fileName);
  if (mode == "1") return generateDatabaseFile(fileName);
  // Any mode that is not 0 or 1 ends up here, and runBlendstoreTest has already refused everything
  // except "2".
  return checkDatabaseFile(fileName);
}

}  // namespace

std::string usageText() {
  // 38 spaces, so the continuation lines start in column 39, where the first mode description
  // starts.
  const std::string column39(38, ' ');
  return "Usage:\n"
         "  " +
         programName +
         " -m <mode> <formulation-database-file-name>\n"
         "\n"
         "    mode                              0: convert CSV database to BIN\n" +
         column39 + "1: generate a database given configuration file " + settingsFileName + "\n" +
         column39 +
         "2: check database file\n"
         "    formulation-database-file-name    File name of database to load/generate\n"
         "\n";
}

std::string versionText(const huemetry::Version& version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
         std::to_string(version.build) + "." + std::to_string(version.revision);
}

int convertCsvDatabaseToBin(const std::string& fileName) {
  // Throws std::out_of_range for names shorter than three characters, and runBlendstoreTest
  // reports it like the invalid_argument below. Only the exact endings csv and CSV pass, so Csv is
  // refused.
  const std::string ending = lastCharacters(fileName, 3);
  if (ending != "csv" && ending != "CSV") {
    throw std::invalid_argument("Input file must be a .csv file");
  }
  blendstore::FormulationDatabase database;
  if (!load(database, fileName)) return -1;
  database.print();
  std::cout << '\n';

  // Swaps the last three characters, so "data/colors.csv" is saved as "data/colors.bin" beside it.
  const std::string outputName = fileName.substr(0, fileName.size() - 3) + "bin";
  std::cout << "Saving database to \"" << krx_platform::forTerminal(outputName) << "\"\n";
  database.saveToFile(outputName);
  std::cout << "DONE\n";
  return 0;
}

std::vector<huemetry::ColorRGB> drawIngredientColors(const blendstore::ColorFormula& formula,
                                                     unsigned seed) {
  // Reseeds the process-wide generator, so the draws below depend only on `seed` and not on any
  // earlier seeding.
  std::srand(seed);
  std::vector<huemetry::ColorRGB> colors;
  colors.reserve(formula.ingredients.size());
  for (std::size_t i = 0; i < formula.ingredients.size(); ++i) {
    // Four draws in this order: cyan, magenta, yellow, black.
    const double cyan = std::rand() % 100;
    const double magenta = std::rand() % 100;
    const double yellow = std::rand() % 100;
    const double black = std::rand() % 100;
    // rand() % 100 gives 0 to 99 per channel; for example, draws of 1234, 57, 300 and 99 give 34,
    // 57, 0 and 99.
    colors.push_back(huemetry::ColorCMYK(cyan, magenta, yellow, black).tosRGB());
  }
  return colors;
}

int checkDatabaseFile(const std::string& fileName) {
  blendstore::FormulationDatabase database;
  if (!load(database, fileName)) return -1;
  database.print();
  // Fixed names in the working folder, whatever folder the input file came from.
  database.saveToFile("output.csv");
  database.saveToFile("output.bin");
  {
    // The enclosing block ends the color database through destroy() right after its export, before
    // the report work starts.
    std::unique_ptr<swatchbank::ColorDatabaseInterface, DestroyColorDatabase> colorDatabase(
        database.createColorDatabase());
    colorDatabase->saveToFile("colorDatabase.cdb");
  }

  std::cout << "Test PDF save of fixed formula\n";
  // The sample report uses the first formula of the first color.
  const blendstore::FormulatedColor color = database.getFormulatedColor(0);
  const blendstore::ColorFormula formula = color.formula(0);
  krx520_report_manager::FormulationReport report;
  const std::vector<huemetry::ColorRGB> ingredientColors =
      drawIngredientColors(formula, static_cast<unsigned>(std::time(nullptr)));
  const std::string folder = kImageFolder;
  const std::vector<std::string> logoPaths = {folder + "logo\\logoHeader.png",
                                              folder + "logo\\logoFooter.png"};
  try {
    // A picture named after the formula's product, so product Base gives folder +
    // "prodotti\\Base.png".
    const std::string productPicture = folder + "prodotti\\" + formula.product + ".png";
    report.saveToFile("output.pdf", database.name(), color.name(), color.lab(), formula,
                      productPicture, ingredientColors, logoPaths, kImagesFolderArgument);
  } catch (const std::exception& e) {
    writeFailure("Exception saving PDF file:", e);
    return -1;
  }
  return 0;
}

int runBlendstoreTest(int argc, const char* const argv[]) {
  std::string version;
  try {
    // Computed before the parser is built, because the parser needs the version text for
    // --version.
    version = versionText(blendstore::getBlendstoreVersion());
  } catch (const std::exception& e) {
    // Nothing to show as the version; reported like any other failure of the tool.
    writeFailure("AN EXCEPTION OCCURED:", e);
    return -1;
  }
  const std::string usage = usageText();
  CommandLineParser parser(usage, version);
  // --mode and -m share one record, whose fallback is "0".
  parser.addOption("mode m", "0");
  // Without arguments nothing is parsed, and the missing file name is reported below; the parse
  // itself may end the process.
  if (argc > 1) {
    ArgumentStream arguments;
    for (int i = 1; i < argc; ++i) arguments.push(argv[i]);
    parser.parse(arguments);
  }

  if (parser.positionalArguments.empty()) {
    std::cout << "formulation-database-file-name requested\n\n" << usage;
    return -1;
  }
  // Only the first positional argument is used, and any further ones are ignored.
  const std::string fileName = parser.positionalArguments.front();
  // A mode that was given is compared as text, so "-m 02" is refused below instead of being read
  // as 2.
  const std::string mode = parser.isFound("mode") ? parser.getValue("mode") : "0";
  if (mode != "0" && mode != "1" && mode != "2") {
    std::cout << "Not a valid mode\n\n" << usage;
    return -1;
  }

  // The banner is printed only after the arguments have passed every check.
  std::cout << programName << " - " << version << '\n';
  try {
    return runMode(mode, fileName);
  } catch (const std::exception& e) {
    writeFailure("AN EXCEPTION OCCURED:", e);
    return -1;
  }
}

}  // namespace blendstore_test
