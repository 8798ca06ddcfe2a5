// The three modes on real files, run as the user runs the tool: mode 0 converts beside its
// input, mode 1 generates from the settings file, mode 2 writes both forms, the color database
// and the sample report.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "blendstore/FormulationDatabase.h"
#include "blendstore_test/DatabaseGenerator.h"
#include "huemetry/ColorXYZ.h"
#include "krx_testing/TemporaryFolder.h"
#include "swatchbank/ColorDatabaseFactory.h"
#include "swatchbank/ColorDatabaseInterface.h"

namespace {

using tool_test::ChildResult;

// Every expected standard output in this file starts with this banner line, built from the
// KIT_VERSION macro.
const std::string kBanner = std::string("BlendstoreTest - ") + KIT_VERSION + "\n";

// Runs the tool with the temporary folder as its working folder, so relative names such as
// "data.csv" in the arguments, and the files the tool writes, resolve inside that folder.
ChildResult runTool(const krx_testing::TemporaryFolder& folder,
                    const std::vector<std::string>& arguments) {
  return tool_test::runProgram(BLENDSTORE_TEST_PROGRAM, folder.path(), arguments);
}

// A small generated database: a few colors, several formulas each, ingredients of every kind.
blendstore::FormulationDatabase sampleDatabase(unsigned colors = 4) {
  // Default of four colors, two products, two quantities and four ingredients gives a database
  // small enough to print and compare in full.
  blendstore_test::GenerateDatabaseSettings settings;
  settings.totColors = colors;
  settings.products = {"Gloss", "Satin"};
  settings.quantities = {0.75, 2.5};
  settings.ingredients = {"Titanium white", "Carbon black", "Oxide yellow", "Phthalo blue"};
  // The fixed seed puts the C library's generator in the same state before each generation, so two
  // calls build the same database and the tool's printed output can be predicted from a copy built
  // here.
  std::srand(31337);
  return blendstore_test::generateDatabase(settings, "sample.bin");
}

// Captures what print writes to standard output, so the expected tool output is built from the
// same print routine the tool is expected to call on the loaded database.
std::string printed(const blendstore::FormulationDatabase& database) {
  testing::internal::CaptureStdout();
  database.print();
  return testing::internal::GetCapturedStdout();
}

// Compares field by field: name, color count, each color's name and L*a*b*, then every formula's
// product, quantity and ingredients in order; EXPECT_DOUBLE_EQ allows only a few units in the last
// place, so a CSV round trip must keep the numbers almost exact.
void expectSameDatabase(const blendstore::FormulationDatabase& actual,
                        const blendstore::FormulationDatabase& expected) {
  EXPECT_EQ(actual.name(), expected.name());
  // An ASSERT here returns from this helper only, so a count mismatch stops the indexing below
  // before it reads past the end, while the calling test carries on.
  ASSERT_EQ(actual.colorCount(), expected.colorCount());
  for (unsigned c = 0; c < expected.colorCount(); ++c) {
    const blendstore::FormulatedColor want = expected.getFormulatedColor(c);
    const blendstore::FormulatedColor got = actual.getFormulatedColor(c);
    // Labels every failure in this color's checks with its name.
    SCOPED_TRACE(want.name());
    EXPECT_EQ(got.name(), want.name());
    EXPECT_DOUBLE_EQ(got.lab().L, want.lab().L);
    EXPECT_DOUBLE_EQ(got.lab().a, want.lab().a);
    EXPECT_DOUBLE_EQ(got.lab().b, want.lab().b);
    ASSERT_EQ(got.formulaCount(), want.formulaCount());
    for (unsigned f = 0; f < want.formulaCount(); ++f) {
      const blendstore::ColorFormula wantFormula = want.formula(f);
      const blendstore::ColorFormula gotFormula = got.formula(f);
      EXPECT_EQ(gotFormula.product, wantFormula.product);
      EXPECT_DOUBLE_EQ(gotFormula.quantity, wantFormula.quantity);
      ASSERT_EQ(gotFormula.ingredients.size(), wantFormula.ingredients.size());
      for (std::size_t i = 0; i < wantFormula.ingredients.size(); ++i) {
        EXPECT_EQ(gotFormula.ingredients[i].name, wantFormula.ingredients[i].name);
        EXPECT_DOUBLE_EQ(gotFormula.ingredients[i].amount, wantFormula.ingredients[i].amount);
      }
    }
  }
}

blendstore::FormulationDatabase loaded(const std::string& path) {
  blendstore::FormulationDatabase database;
  database.loadFromFile(path);
  return database;
}

// The expected names show the output is the input with its last three characters replaced by
// "bin": an upper-case ".CSV" is accepted, and "datacsv" becomes "databin" without any dot.
TEST(ModesEndToEnd, ModeZeroWritesTheBinaryFormBesideTheCsv) {
  const struct {
    const char* input;
    const char* output;
  } cases[] = {{"data.csv", "data.bin"}, {"DB.CSV", "DB.bin"}, {"datacsv", "databin"}};
  krx_testing::TemporaryFolder folder;
  const blendstore::FormulationDatabase database = sampleDatabase();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    database.saveToFile(folder.file(c.input));
    const ChildResult result = runTool(folder, {"-m", "0", c.input});
    // The tool prints the loaded database, a blank line, the save notice with the output name,
    // then DONE.
    EXPECT_EQ(result.out,
              kBanner + printed(database) + "\nSaving database to \"" + c.output + "\"\nDONE\n");
    EXPECT_EQ(result.exitCode, 0);
    // Reloading the written binary file and comparing it proves the conversion lost nothing.
    expectSameDatabase(loaded(folder.file(c.output)), database);
  }
  // A name with folders keeps them: the output goes beside the input.
  std::filesystem::create_directory(folder.file("sub"));
  database.saveToFile(folder.file("sub/in.csv"));
  // No -m is given, so this also checks that the default mode is 0.
  EXPECT_EQ(runTool(folder, {"sub/in.csv"}).exitCode, 0);
  expectSameDatabase(loaded(folder.file("sub/in.bin")), database);
}

TEST(ModesEndToEnd, ModeOneGeneratesTheSettingsDatabaseUnderTheGivenName) {
  krx_testing::TemporaryFolder folder;
  // CRLF line endings, and a quantity large enough to show how the settings print formats numbers.
  folder.write("generateDatabaseSettings.ini",
               "TOT_COLORS 6\r\n"
               "PRODUCT Gloss\r\n"
               "PRODUCT Satin\r\n"
               "INGREDIENT White\r\n"
               "INGREDIENT Black\r\n"
               "QUANTITY 0.5\r\n"
               "QUANTITY 1234567\r\n");
  // 1234567 prints as 1.23457e+06: default stream formatting keeps six significant digits.
  const std::string settingsPrint =
      "Tot colors: 6\n"
      "Products (2)\n"
      "  [0]: Gloss\n"
      "  [1]: Satin\n"
      "Ingredients (2)\n"
      "  [0]: White\n"
      "  [1]: Black\n"
      "Quantities (2)\n"
      "  [0]: 0.5\n"
      "  [1]: 1.23457e+06\n";
  // Both the text and the binary form are generated and read back.
  for (const std::string name : {"gen.csv", "gen.bin"}) {
    SCOPED_TRACE(name);
    const ChildResult result = runTool(folder, {"-m", "1", name});
    EXPECT_EQ(result.out, kBanner + settingsPrint);
    EXPECT_EQ(result.exitCode, 0);
    const blendstore::FormulationDatabase database = loaded(folder.file(name));
    // The database name is the file name without its ending: "gen.csv" and "gen.bin" both give
    // "gen".
    EXPECT_EQ(database.name(), "gen");
    ASSERT_EQ(database.colorCount(), 6u);
    for (unsigned c = 0; c < 6; ++c) {
      const blendstore::FormulatedColor color = database.getFormulatedColor(c);
      // For these six colors the names run from "COLOR 000" to "COLOR 005".
      EXPECT_EQ(color.name(), "COLOR 00" + std::to_string(c));
      // Each color gets between one and four formulas; only the first formula is checked, and it
      // takes the first product, the first quantity and the first ingredient.
      EXPECT_GE(color.formulaCount(), 1u);
      EXPECT_LE(color.formulaCount(), 4u);
      EXPECT_EQ(color.formula(0).product, "Gloss");
      EXPECT_EQ(color.formula(0).quantity, 0.5);
      EXPECT_EQ(color.formula(0).ingredients.at(0).name, "White");
    }
  }

  // The formulation library chooses the form by the ending and refuses others.
  const ChildResult unknownForm = runTool(folder, {"-m", "1", "gen.txt"});
  // The settings are printed before the save is refused, so the output starts exactly as in a
  // successful run.
  EXPECT_EQ(unknownForm.out.substr(0, kBanner.size() + settingsPrint.size()),
            kBanner + settingsPrint);
  // The search starts after the banner, and the exception's text after the heading is left
  // unchecked.
  EXPECT_NE(unknownForm.out.find("AN EXCEPTION OCCURED:\n", kBanner.size()), std::string::npos);
  // The tool's -1 reaches the shell as 255.
  EXPECT_EQ(unknownForm.exitCode, 255);
}

TEST(ModesEndToEnd, ModeTwoWritesBothFormsTheColorDatabaseAndTheReport) {
  krx_testing::TemporaryFolder folder;
  const blendstore::FormulationDatabase database = sampleDatabase();
  database.saveToFile(folder.file("formulations.bin"));

  const ChildResult result = runTool(folder, {"-m", "2", "formulations.bin"});
  // In mode 2 the printed database is followed directly by the report line, with no blank line.
  EXPECT_EQ(result.out, kBanner + printed(database) + "Test PDF save of fixed formula\n");
  EXPECT_EQ(result.err, "");
  ASSERT_EQ(result.exitCode, 0);

  // Mode 2 writes both forms under the fixed name "output", whatever the input was called.
  expectSameDatabase(loaded(folder.file("output.csv")), database);
  expectSameDatabase(loaded(folder.file("output.bin")), database);

  // One item per color, named after it, holding its L*a*b* under D65/2 degree.
  swatchbank::ColorDatabaseInterface* colors = swatchbank::createColorDatabase();
  // The color database object comes from a factory and is released at the end of the loop with
  // destroy(), not delete.
  colors->loadFromFile(folder.file("colorDatabase.cdb").c_str());
  // One item per formulated color, in the same order, so indexes match.
  ASSERT_EQ(colors->getTotItems(), database.colorCount());
  for (unsigned c = 0; c < database.colorCount(); ++c) {
    const blendstore::FormulatedColor color = database.getFormulatedColor(c);
    const swatchbank::ColorDatabaseItem item = colors->getItem(c);
    EXPECT_EQ(std::string(item.name), color.name());
    const huemetry::ColorXYZ want = color.lab().toXYZ();
    // The item is looked up under the color's own illuminant and observer and compared in XYZ.
    const huemetry::ColorXYZ got = item.colorSpaces.getColorSpace(color.lab().illuminantObserver);
    // The database file keeps thousandths, cut toward zero.
    EXPECT_NEAR(got.X, want.X, 0.001) << color.name();
    EXPECT_NEAR(got.Y, want.Y, 0.001) << color.name();
    EXPECT_NEAR(got.Z, want.Z, 0.001) << color.name();
  }
  colors->destroy();

  // The report is a sound PDF showing the first color and its first formula's ingredients.
  EXPECT_EQ(tool_test::runProgram("qpdf", folder.path(), {"--check", "output.pdf"}).exitCode, 0);
  const ChildResult text = tool_test::runProgram("pdftotext", folder.path(), {"output.pdf", "-"});
  ASSERT_EQ(text.exitCode, 0);
  const blendstore::FormulatedColor first = database.getFormulatedColor(0);
  EXPECT_NE(text.out.find(first.name()), std::string::npos) << text.out;
  for (const blendstore::FormulaIngredient& ingredient : first.formula(0).ingredients) {
    EXPECT_NE(text.out.find(ingredient.name), std::string::npos) << ingredient.name;
  }
}

// The report needs a first color, so an empty database gets through the CSV and binary saves and
// then fails in the report step.
TEST(ModesEndToEnd, ModeTwoOnAnEmptyDatabaseEndsInTheTopLevelHandler) {
  krx_testing::TemporaryFolder folder;
  blendstore::FormulationDatabase empty;
  empty.setName("empty");
  empty.saveToFile(folder.file("empty.csv"));

  const ChildResult result = runTool(folder, {"-m", "2", "empty.csv"});
  const std::string head =
      kBanner + printed(empty) + "Test PDF save of fixed formula\n" + "AN EXCEPTION OCCURED:\n";
  EXPECT_EQ(result.out.substr(0, head.size()), head);
  EXPECT_EQ(result.exitCode, 255);
  // The failure leaves no report file, but output.bin, written earlier, holds the empty database.
  EXPECT_FALSE(std::filesystem::exists(folder.file("output.pdf")));
  expectSameDatabase(loaded(folder.file("output.bin")), empty);
}

// A color whose XYZ values no color database file can hold is refused by the export, named with
// its value, pair and coordinate, before the color database is made: the handler reports it,
// the two forms written before stay, and an earlier color database file is left as it was.
TEST(ModesEndToEnd, ModeTwoReportsAColorTheColorDatabaseFileCannotHold) {
  blendstore::FormulationDatabase database;
  blendstore::ColorFormula formula;
  formula.product = "Gloss";
  formula.quantity = 1;
  // L* of 1e200 overflows X to infinity; the empty illuminant-observer braces give the default
  // pair, which the expected text names A/2.
  database.addFormulatedColor("Bright", huemetry::ColorLab(1e200, 0, 0, {}), formula);
  // No "Test PDF save" line precedes the refusal: the export fails before the report step starts.
  const std::string refusal =
      "AN EXCEPTION OCCURED:\n"
      "Color \"Bright\" (L* 1e+200, a* 0, b* 0) can't become a color database item: under A/2 "
      "its X is inf, which a color database file can't hold (thousandths in 32 bits)\n";
  for (const std::string name : {"bright.csv", "bright.bin"}) {
    SCOPED_TRACE(name);
    // A fresh folder for each form keeps files from the first pass out of the second.
    krx_testing::TemporaryFolder folder;
    database.saveToFile(folder.file(name));
    // Whatever content is here must survive, so the value check has to run before the file is
    // opened for writing.
    folder.write("colorDatabase.cdb", "an earlier export");

    const ChildResult result = runTool(folder, {"-m", "2", name});
    EXPECT_EQ(result.out, kBanner + printed(database) + refusal);
    EXPECT_EQ(result.exitCode, 255);
    expectSameDatabase(loaded(folder.file("output.csv")), database);
    expectSameDatabase(loaded(folder.file("output.bin")), database);
    EXPECT_EQ(folder.read("colorDatabase.cdb"), "an earlier export");
    EXPECT_FALSE(std::filesystem::exists(folder.file("output.pdf")));
  }
}

// A database of one color, mid gray under D65/2 degree, with one formula of `product`.
blendstore::FormulationDatabase oneFormulaDatabase(const std::string& colorName,
                                                   const std::string& product) {
  // One formula of quantity 1 holding two units of White; the product name is the only input that
  // differs between the tests that use it.
  blendstore::FormulationDatabase database;
  blendstore::ColorFormula formula;
  formula.product = product;
  formula.quantity = 1;
  formula.ingredients = {{"White", 2}};
  database.addFormulatedColor(
      colorName,
      huemetry::ColorLab(
          50, 0, 0,
          huemetry::ColorIlluminantObserver(huemetry::ILLUMINANT_D65, huemetry::OBSERVER_2_DEG)),
      formula);
  return database;
}

TEST(ModesEndToEnd, ModeTwoReportsAReportThatCannotBeWritten) {
  krx_testing::TemporaryFolder folder;
  // A product picture path that leads out of the report's picture folder is refused.
  const blendstore::FormulationDatabase database =
      oneFormulaDatabase("Escape", "..\\..\\..\\..\\outside");
  database.saveToFile(folder.file("escape.bin"));

  const ChildResult result = runTool(folder, {"-m", "2", "escape.bin"});
  const std::string head =
      kBanner + printed(database) + "Test PDF save of fixed formula\nException saving PDF file:\n";
  // Only the start of the output is fixed; the exception text that follows may vary.
  EXPECT_EQ(result.out.substr(0, head.size()), head);
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_FALSE(std::filesystem::exists(folder.file("output.pdf")));
}

TEST(ModesEndToEnd, ModeTwoDrawsAProductPictureTheFileSystemCannotNameAsAFrame) {
  krx_testing::TemporaryFolder folder;
  // The picture's file name, the product name and ".png", is longer than a file name may be.
  const blendstore::FormulationDatabase database =
      oneFormulaDatabase("Long", std::string(252, 'P'));
  database.saveToFile(folder.file("long.bin"));

  const ChildResult result = runTool(folder, {"-m", "2", "long.bin"});
  // The run succeeds with the same output as a normal report: the picture that can't be named is
  // drawn as a frame instead.
  EXPECT_EQ(result.out, kBanner + printed(database) + "Test PDF save of fixed formula\n");
  ASSERT_EQ(result.exitCode, 0);
  EXPECT_EQ(tool_test::runProgram("qpdf", folder.path(), {"--check", "output.pdf"}).exitCode, 0);
  const ChildResult text = tool_test::runProgram("pdftotext", folder.path(), {"output.pdf", "-"});
  // Only a run of ten P characters is searched for, not the whole 252.
  EXPECT_NE(text.out.find("PPPPPPPPPP"), std::string::npos) << text.out;
}

}  // namespace
