// The PDF report read back by independent tools: qpdf checks its structure, poppler extracts
// its text, pages and pictures. Pictures are written with libpng directly (TestPictures.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "krx520_report_manager/FormulationReport.h"
#include "krx_testing/TemporaryFolder.h"
#include "krx_testing/krx520_report_manager/ReportTestSupport.h"
#include "krx_testing/krx520_report_manager/TestPictures.h"

namespace {

using report_test::expectValidPdf;
using report_test::imageCount;
using report_test::kColor;
using report_test::kIngredientColors;
using report_test::kToolFolder;
using report_test::kToolLogos;
using report_test::paintFormula;
using report_test::quoted;
using report_test::requireTools;
using report_test::run;
using report_test::textOf;

// The operands of every `op` operator in the page that takes `count` numbers (each of digits,
// dots and a sign only), from the uncompressed page content: "r g b rg" sets a fill color,
// "/F1 11 Tf" a font size.
std::vector<std::vector<double>> operandsOf(const std::string& pdf,
                                            const krx_testing::TemporaryFolder& folder,
                                            const std::string& op, std::size_t count) {
  const std::string plain = folder.file("plain.pdf");
  run(std::string(QPDF_PROGRAM) + " --qdf --object-streams=disable " + quoted(pdf) + " " +
      quoted(plain));
  const std::string content = folder.read("plain.pdf");
  auto isNumber = [](const std::string& token) {
    return !token.empty() && token.find_first_not_of("-0123456789.") == std::string::npos;
  };
  std::vector<std::vector<double>> operands;
  std::istringstream tokens(content);
  std::vector<std::string> last(count);
  for (std::string token; tokens >> token;) {
    if (token == op && std::all_of(last.begin(), last.end(), isNumber)) {
      std::vector<double> numbers;
      for (const std::string& number : last) numbers.push_back(std::stod(number));
      operands.push_back(numbers);
    }
    last.erase(last.begin());
    last.push_back(token);
  }
  return operands;
}

bool hasFill(const std::vector<std::vector<double>>& fills, double r, double g, double b) {
  for (const auto& fill : fills) {
    if (std::fabs(fill[0] - r) < 0.002 && std::fabs(fill[1] - g) < 0.002 &&
        std::fabs(fill[2] - b) < 0.002) {
      return true;
    }
  }
  return false;
}

// An 8-bit RGB picture of `width` x `height`, written with libpng.
std::string rgbPicture(unsigned width, unsigned height) {
  report_test::PngLayout layout;
  layout.width = width;
  layout.height = height;
  for (unsigned i = 0; i < 3 * width * height; ++i) layout.samples.push_back((i * 7) % 256);
  return report_test::pngBytes(layout);
}

}  // namespace

TEST(FormulationReport, OnePageWithEveryNameAmountPictureAndColor) {
  requireTools();
  krx_testing::TemporaryFolder folder;
  folder.write("paint.png", rgbPicture(40, 30));
  const std::string pdf = folder.file("report.pdf");
  krx520_report_manager::FormulationReport report;
  report.saveToFile(pdf, "Shop database", "COLOR 042", kColor, paintFormula(),
                    folder.file("paint.png"), kIngredientColors, kToolLogos, "images\\");

  expectValidPdf(pdf);
  const std::string text = textOf(pdf);
  for (const char* expected :
       {"Shop database", "COLOR 042", "Wall paint", "2.5", "Titanium white", "Red oxide",
        "Ultramarine, blue", "0.25", "12.5", "50", "20", "-30", "Ingredient", "Amount"}) {
    EXPECT_NE(std::string::npos, text.find(expected)) << expected << " in:\n" << text;
  }
  // Header logo, product picture and footer logo: the logos come from the library's own
  // images folder through the tool's Windows paths.
  EXPECT_EQ(3, imageCount(pdf));

  const auto fills = operandsOf(pdf, folder, "rg", 3);
  const huemetry::ColorRGB swatch = kColor.toRGB(huemetry::RGB_SPACE_SRGB);
  EXPECT_TRUE(hasFill(fills, swatch.R / 255, swatch.G / 255, swatch.B / 255));
  EXPECT_TRUE(hasFill(fills, 1, 1, 1));
  EXPECT_TRUE(hasFill(fills, 0.6, 0.2, 0));
  EXPECT_TRUE(hasFill(fills, 0, 0, 1));
}

TEST(FormulationReport, MissingPicturesBecomeFramesWithTheirNames) {
  requireTools();
  krx_testing::TemporaryFolder folder;
  // A product name longer than a file name may be (255 bytes) makes a picture path that the
  // file system can't hold: no picture is there either.
  const std::string longName(300, 'p');
  for (const std::string& product : {std::string("Wall paint"), longName}) {
    SCOPED_TRACE(product.substr(0, 20));
    const std::string pdf = folder.file("report.pdf");
    krx520_report_manager::FormulationReport report;
    report.saveToFile(pdf, "db", "c", kColor, paintFormula(),
                      kToolFolder + "prodotti\\" + product + ".png", kIngredientColors,
                      {folder.file("noHeader.png"), folder.file("noFooter.png")}, "images\\");
    expectValidPdf(pdf);
    const std::string text = textOf(pdf);
    const std::string shownName = product == longName ? "ppppppppppppppp" : "Wall paint.png";
    for (const std::string& name :
         {shownName, std::string("noHeader.png"), std::string("noFooter.png")}) {
      EXPECT_NE(std::string::npos, text.find(name)) << name << " in:\n" << text;
    }
    EXPECT_EQ(0, imageCount(pdf));
  }
}

TEST(FormulationReport, BadPicturesFailCleanlyAndLeaveNoFile) {
  krx_testing::TemporaryFolder folder;
  const std::string good = rgbPicture(20, 20);
  folder.write("good.png", good);
  std::string damaged = good;
  damaged[damaged.size() / 2] ^= 0x55;  // inside the image data: its checksum fails
  folder.write("damaged.png", damaged);
  folder.write("cut.png", good.substr(0, 40));
  folder.write("text.png", "not a picture\n");
  std::filesystem::create_directory(folder.file("folder.png"));

  const struct {
    const char* picture;
    const char* why;
  } cases[] = {{"damaged.png", "damaged"},
               {"cut.png", "damaged"},
               {"text.png", "not a PNG"},
               {"folder.png", "a folder"}};
  krx520_report_manager::FormulationReport report;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.picture);
    for (bool asLogo : {false, true}) {
      const std::string pdf = folder.file("report.pdf");
      const std::string picture = folder.file(row.picture);
      try {
        report.saveToFile(pdf, "db", "c", kColor, paintFormula(),
                          asLogo ? folder.file("good.png") : picture, kIngredientColors,
                          asLogo ? std::vector<std::string>{kToolLogos[0], picture} : kToolLogos,
                          "images\\");
        ADD_FAILURE() << "made a report";
      } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string::npos, std::string(error.what()).find(picture)) << error.what();
        EXPECT_NE(std::string::npos, std::string(error.what()).find(row.why)) << error.what();
      }
      EXPECT_FALSE(std::filesystem::exists(pdf));
    }
  }
  // A failed report leaves an earlier one as it was, and nothing else behind.
  const std::string earlier = folder.write("earlier.pdf", "%PDF-earlier");
  EXPECT_THROW(report.saveToFile(earlier, "db", "c", kColor, paintFormula(),
                                 folder.file("damaged.png"), kIngredientColors, kToolLogos, ""),
               std::runtime_error);
  EXPECT_EQ("%PDF-earlier", folder.read("earlier.pdf"));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(6, files);  // the four pictures and the folder above, and earlier.pdf
}

TEST(FormulationReport, RefusesPathsOutOfItsImagesFolderAndMismatchedArguments) {
  krx_testing::TemporaryFolder folder;
  const std::string pdf = folder.file("report.pdf");
  krx520_report_manager::FormulationReport report;
  // What the tool builds from product names that climb out or are absolute.
  for (const std::string& product :
       {std::string("..\\..\\..\\etc\\passwd"), std::string("/etc/passwd"),
        std::string("../../secret"), std::string("a\\\\b"), std::string(".\\x"),
        std::string("C:\\Windows\\x") + std::string(1, '\0')}) {
    SCOPED_TRACE(product);
    EXPECT_THROW(report.saveToFile(pdf, "db", "c", kColor, paintFormula(),
                                   kToolFolder + "prodotti\\" + product + ".png", kIngredientColors,
                                   kToolLogos, "images\\"),
                 std::invalid_argument);
  }
  EXPECT_THROW(report.saveToFile(pdf, "db", "c", kColor, paintFormula(), "", {}, kToolLogos, ""),
               std::invalid_argument);
  EXPECT_THROW(report.saveToFile(pdf, "db", "c", kColor, paintFormula(), "", kIngredientColors,
                                 {kToolLogos[0]}, ""),
               std::invalid_argument);
  // The swatch is sRGB, whose white is D65's: a color under illuminant A has none.
  const huemetry::ColorLab underA(50, 0, 0, {huemetry::ILLUMINANT_A, huemetry::OBSERVER_2_DEG});
  EXPECT_THROW(report.saveToFile(pdf, "db", "c", underA, paintFormula(), "", kIngredientColors,
                                 kToolLogos, ""),
               std::invalid_argument);
  // A report that can't be written names the system's reason.
  std::filesystem::create_symlink("loop.pdf", folder.file("loop.pdf"));
  const std::pair<std::string, int> refused[] = {{folder.file("no/such/folder/r.pdf"), ENOENT},
                                                 {folder.file("loop.pdf"), ELOOP}};
  for (const auto& [path, reason] : refused) {
    try {
      report.saveToFile(path, "db", "c", kColor, paintFormula(), "", kIngredientColors, kToolLogos,
                        "");
      ADD_FAILURE() << path;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string::npos, std::string(error.what()).find(std::strerror(reason)))
          << error.what();
    }
  }
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST(FormulationReport, AccentedNamesStayOnOnePage) {
  requireTools();
  krx_testing::TemporaryFolder folder;
  blendstore::ColorFormula formula = paintFormula();
  formula.product = "Ros\xC3\xA9 \xE2\x82\xAC";  // "Rosé €"
  const std::string pdf = folder.file("accents.pdf");
  krx520_report_manager::FormulationReport report;
  report.saveToFile(pdf, "Caf\xC3\xA9 \xE6\xB7\xB7", "line\nbreak", kColor, formula, "",
                    kIngredientColors, kToolLogos, "images\\");
  expectValidPdf(pdf);
  const std::string text = textOf(pdf);
  for (const char* expected : {"Ros\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 ?", "line break"}) {
    EXPECT_NE(std::string::npos, text.find(expected)) << expected << " in:\n" << text;
  }
}

// Rows share the table's height (324 points, 18 a row at most) and their text takes 0.7 of a
// row: 37 rows make it 0.7 x 324 / 37 = 6.13 points, 38 would make it 5.97. Formulas of more
// than 37 ingredients keep the 37 rows of 6.13 points: the first 36 ingredients, then a line
// that counts the others.
TEST(FormulationReport, FormulasOfMoreThan37IngredientsShowTheRowsThatFitAndCountTheRest) {
  requireTools();
  const struct {
    std::size_t ingredients;
    const char* lastLine;  // the line after the 36th ingredient's, "Pigment 35 35.5"
  } cases[] = {{37, "Pigment 36 36.5"},
               {38, "... and 2 more ingredients"},
               {60, "... and 24 more ingredients"},
               {100000, "... and 99964 more ingredients"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(std::to_string(row.ingredients) + " ingredients");
    krx_testing::TemporaryFolder folder;
    blendstore::ColorFormula formula = paintFormula();
    formula.ingredients.clear();
    std::vector<huemetry::ColorRGB> colors;
    for (std::size_t i = 0; i < row.ingredients; ++i) {
      formula.ingredients.push_back({"Pigment " + std::to_string(i), i + 0.5});
      colors.push_back({4.0 * (i % 64), 0, 0, huemetry::RGB_SPACE_SRGB});
    }
    const std::string pdf = folder.file("many.pdf");
    krx520_report_manager::FormulationReport().saveToFile(pdf, "db", "c", kColor, formula, "",
                                                          colors, kToolLogos, "images\\");
    expectValidPdf(pdf);
    const std::string text = textOf(pdf);
    for (std::size_t i = 0; i < 36; ++i) {
      const std::string shown = "Pigment " + std::to_string(i) + " " + std::to_string(i) + ".5\n";
      EXPECT_NE(std::string::npos, text.find(shown)) << shown << " in:\n" << text;
    }
    const std::string after = "Pigment 35 35.5\n" + std::string(row.lastLine) + "\n";
    EXPECT_NE(std::string::npos, text.find(after)) << after << " in:\n" << text;
    EXPECT_EQ(row.ingredients == 37, text.find("Pigment 36") != std::string::npos);
    EXPECT_EQ(std::string::npos, text.find("Pigment 37"));

    double smallest = 100;
    for (const auto& size : operandsOf(pdf, folder, "Tf", 1))
      smallest = std::min(smallest, size[0]);
    EXPECT_NEAR(0.7 * 324 / 37, smallest, 0.001);
  }
}

// Names longer than a PDF string may be (65,535 bytes) are cut on the page and in the title.
TEST(FormulationReport, NamesLongerThanAPdfStringAreCut) {
  requireTools();
  krx_testing::TemporaryFolder folder;
  const std::string longName(70000, 'W');
  blendstore::ColorFormula formula = paintFormula();
  formula.product = longName;
  formula.ingredients[0].name = longName;
  const std::string pdf = folder.file("long.pdf");
  krx520_report_manager::FormulationReport report;
  report.saveToFile(pdf, longName, longName, kColor, formula, "", kIngredientColors, kToolLogos,
                    "images\\");
  expectValidPdf(pdf);
  const std::string text = textOf(pdf);
  for (const char* expected : {"Database: WWW", "Color: WWW", "Product: WWW", "Red oxide"}) {
    EXPECT_NE(std::string::npos, text.find(expected)) << expected;
  }
  EXPECT_NE(std::string::npos, text.find("W..."));
}
