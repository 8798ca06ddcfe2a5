// The database in memory: how formulas gather into colors, what is refused, copies and moves,
// and the printed table.

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <utility>

#include "FormulationTestSupport.h"
#include "krx_testing/TemporaryFolder.h"

using blendstore::FormulationDatabase;
using blendstore_test::formula;
using blendstore_test::lab;

TEST(FormulationDatabase, FormulasGatherByNameAndValueInCallOrder) {
  FormulationDatabase database;
  database.addFormulatedColor("A", lab(50, 1, 2), formula("p1", 1, {{"red", 1}}));
  database.addFormulatedColor("B", lab(50, 1, 2), formula("p2", 2, {}));
  database.addFormulatedColor("A", lab(50, 1, 2), formula("p3", 3, {{"blue", 2}}));
  database.addFormulatedColor("A", lab(50, 1, 2.5), formula("p4", 4, {}));
  // -0 and 0 are the same value.
  database.addFormulatedColor("B", lab(50, 1, 2), formula("p5", 5, {}));
  database.addFormulatedColor("Z", lab(0.0, 0, 0), formula("p6", 6, {}));
  database.addFormulatedColor("Z", lab(-0.0, 0, 0), formula("p7", 7, {}));

  ASSERT_EQ(4u, database.colorCount());
  const struct {
    const char* name;
    double b;
    std::vector<std::string> products;
  } expected[] = {
      {"A", 2, {"p1", "p3"}}, {"B", 2, {"p2", "p5"}}, {"A", 2.5, {"p4"}}, {"Z", 0, {"p6", "p7"}}};
  for (unsigned c = 0; c < 4; ++c) {
    const blendstore::FormulatedColor color = database.getFormulatedColor(c);
    EXPECT_EQ(expected[c].name, color.name());
    EXPECT_EQ(expected[c].b, color.lab().b);
    ASSERT_EQ(expected[c].products.size(), color.formulaCount());
    for (unsigned f = 0; f < color.formulaCount(); ++f) {
      EXPECT_EQ(expected[c].products[f], color.formula(f).product);
    }
  }
}

TEST(FormulationDatabase, RefusesValuesThatCouldNotBeWrittenAndReadBack) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  FormulationDatabase database;
  database.addFormulatedColor("kept", lab(1, 2, 3), formula("p", 1, {{"i", 1}}));

  const huemetry::ColorLab underA(50, 0, 0, {huemetry::ILLUMINANT_A, huemetry::OBSERVER_2_DEG});
  const huemetry::ColorLab tenDegree(50, 0, 0,
                                     {huemetry::ILLUMINANT_D65, huemetry::OBSERVER_10_DEG});
  const struct {
    huemetry::ColorLab value;
    blendstore::ColorFormula formula;
  } refused[] = {
      {lab(nan, 0, 0), formula("p", 1, {})},
      {lab(0, inf, 0), formula("p", 1, {})},
      {lab(0, 0, -inf), formula("p", 1, {})},
      {lab(1, 2, 3), formula("p", nan, {})},
      {lab(1, 2, 3), formula("p", 1, {{"i", 1}, {"j", inf}})},
      {underA, formula("p", 1, {})},
      {tenDegree, formula("p", 1, {})},
  };
  for (const auto& row : refused) {
    EXPECT_THROW(database.addFormulatedColor("kept", row.value, row.formula),
                 std::invalid_argument);
  }
  ASSERT_EQ(1u, database.colorCount());
  EXPECT_EQ(1u, database.getFormulatedColor(0).formulaCount());
}

TEST(FormulationDatabase, CopiesAreIndependentAndMovesLeaveAnEmptyDatabase) {
  FormulationDatabase original;
  original.setName("shop");
  original.addFormulatedColor("A", lab(1, 2, 3), formula("p", 1, {}));

  FormulationDatabase copy(original);
  copy.addFormulatedColor("A", lab(1, 2, 3), formula("q", 2, {}));
  copy.setName("other");
  EXPECT_EQ("shop", original.name());
  EXPECT_EQ(1u, original.getFormulatedColor(0).formulaCount());
  EXPECT_EQ(2u, copy.getFormulatedColor(0).formulaCount());

  FormulationDatabase assigned;
  assigned = copy;
  // The copy's index still finds the color: a further formula joins it.
  assigned.addFormulatedColor("A", lab(1, 2, 3), formula("r", 3, {}));
  EXPECT_EQ(1u, assigned.colorCount());
  EXPECT_EQ(3u, assigned.getFormulatedColor(0).formulaCount());

  FormulationDatabase moved(std::move(assigned));
  EXPECT_EQ("other", moved.name());
  EXPECT_EQ(0u, assigned.colorCount());  // NOLINT: a moved-from database is an empty one
  EXPECT_EQ("", assigned.name());
  EXPECT_THROW(assigned.getFormulatedColor(0), std::out_of_range);
  assigned.addFormulatedColor("B", lab(0, 0, 0), formula("p", 1, {}));
  EXPECT_EQ(1u, assigned.colorCount());

  FormulationDatabase target;
  target = std::move(moved);
  EXPECT_EQ(3u, target.getFormulatedColor(0).formulaCount());
  FormulationDatabase fromMovedFrom(moved);
  EXPECT_EQ(0u, fromMovedFrom.colorCount());
}

TEST(FormulationDatabase, PrintShowsEveryColorFormulaAndIngredient) {
  FormulationDatabase database;
  database.setName("Paints");
  database.addFormulatedColor("COLOR 000", lab(50.25, -3, 0.1),
                              formula("Base", 1.5, {{"Red", 3}, {"Titanium white", 0.25}}));
  database.addFormulatedColor("COLOR 000", lab(50.25, -3, 0.1), formula("Gloss", 2, {}));
  testing::internal::CaptureStdout();
  database.print();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(
      "Formulation database \"Paints\": 1 color\n"
      "Color 0 \"COLOR 000\": L* 50.25, a* -3, b* 0.1 (D65/2)\n"
      "  Formula 0: product \"Base\", quantity 1.5\n"
      "    ingredient      amount\n"
      "    Red             3\n"
      "    Titanium white  0.25\n"
      "  Formula 1: product \"Gloss\", quantity 2\n"
      "    (no ingredients)\n",
      printed);
}

// Names come from files: what a terminal would take as a command is shown as \xHH (an escape
// sequence, a C1 control, a line break, a byte outside UTF-8), UTF-8 letters and tabs as they
// are; the columns line up on what is shown.
TEST(FormulationDatabase, PrintEscapesWhatATerminalWouldObey) {
  FormulationDatabase database;
  database.setName("\x1B]0;title\x07");
  database.addFormulatedColor(
      "Rosso\xC2\x9B"
      "2J",
      lab(1, 2, 3), formula("Base\nGloss", 1, {{"Caf\xC3\xA9\tnoir", 3}, {"\xFF", 1}}));
  testing::internal::CaptureStdout();
  database.print();
  EXPECT_EQ(
      "Formulation database \"\\x1B]0;title\\x07\": 1 color\n"
      "Color 0 \"Rosso\\xC2\\x9B2J\": L* 1, a* 2, b* 3 (D65/2)\n"
      "  Formula 0: product \"Base\\x0AGloss\", quantity 1\n"
      "    ingredient  amount\n"
      "    Caf\xC3\xA9\tnoir  3\n"
      "    \\xFF        1\n",
      testing::internal::GetCapturedStdout());
}

// The ingredient column is as wide as the widest shown name up to 40 characters, as it always
// was for such names; a wider name is written whole and followed by the column's two blanks.
TEST(FormulationDatabase, PrintWidensTheIngredientColumnUpToFortyCharacters) {
  const std::string forty(10, '\x01');  // shown as ten times \x01
  std::string fortyShown;
  for (int i = 0; i < 10; ++i) fortyShown += "\\x01";
  const std::string fortyOne(41, 'x');
  FormulationDatabase database;
  database.setName("Widths");
  database.addFormulatedColor("A", lab(1, 2, 3), formula("Fits", 1, {{"Red", 1}, {forty, 2}}));
  database.addFormulatedColor("A", lab(1, 2, 3),
                              formula("Wider", 2, {{fortyOne, 3}, {"Red", 4}, {"", 5}}));
  testing::internal::CaptureStdout();
  database.print();
  const std::string header = "    ingredient" + std::string(32, ' ') + "amount\n";
  const std::string red = "    Red" + std::string(39, ' ');
  EXPECT_EQ(
      "Formulation database \"Widths\": 1 color\n"
      "Color 0 \"A\": L* 1, a* 2, b* 3 (D65/2)\n"
      "  Formula 0: product \"Fits\", quantity 1\n" +
          header + red + "1\n" + "    " + fortyShown + "  2\n" +
          "  Formula 1: product \"Wider\", quantity 2\n" + header + "    " + fortyOne + "  3\n" +
          red + "4\n" + "    " + std::string(42, ' ') + "5\n",
      testing::internal::GetCapturedStdout());
}

// One long name among many unnamed ingredients once padded every line to its width, four
// times its bytes once escaped: the print grew with (ingredients) x (longest name). Each line
// now costs its own name and a bounded rest, so the print stays within a small multiple of the
// file.
TEST(FormulationDatabase, PrintOfOneLongNameAmongManyIngredientsGrowsWithTheFileOnly) {
  constexpr int kUnnamed = 2000;
  std::string csv =
      "formulation database,x\r\ncolor,L*,a*,b*,product,quantity,ingredient,amount\r\n"
      "C,1,2,3,P,1," +
      std::string(5000, '\x1B') + ",1";
  for (int i = 0; i < kUnnamed; ++i) csv += ",,0";
  csv += "\r\n";
  krx_testing::TemporaryFolder folder;
  FormulationDatabase database;
  database.loadFromFile(folder.write("long.csv", csv));

  std::string expected =
      "Formulation database \"x\": 1 color\n"
      "Color 0 \"C\": L* 1, a* 2, b* 3 (D65/2)\n"
      "  Formula 0: product \"P\", quantity 1\n"
      "    ingredient" +
      std::string(32, ' ') + "amount\n    ";
  for (int i = 0; i < 5000; ++i) expected += "\\x1B";
  expected += "  1\n";
  for (int i = 0; i < kUnnamed; ++i) expected += "    " + std::string(42, ' ') + "0\n";
  testing::internal::CaptureStdout();
  database.print();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(expected, printed);
  // 48 bytes for each 3-byte ",,0", 4 for each escaped byte: 16 times the file at most.
  EXPECT_LE(printed.size(), 16 * csv.size());
}

// A long name is escaped a piece at a time; a UTF-8 letter across a piece's end, a cut
// sequence or a run of stray continuation bytes shows as it does in a short name.
TEST(FormulationDatabase, PrintEscapesLongNamesAsItEscapesShortOnes) {
  const std::string a4090(4090, 'a');
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      // U+1F600 across the 4096th byte, then a letter.
      {a4090 + "aaaa\xF0\x9F\x98\x80" + "b", a4090 + "aaaa\xF0\x9F\x98\x80" + "b"},
      // U+00E9 and ten stray continuation bytes.
      {a4090 + "aaa\xC3\xA9" + std::string(10, '\x80'), a4090 + "aaa\xC3\xA9" +
                                                            [] {
                                                              std::string strays;
                                                              for (int i = 0; i < 10; ++i)
                                                                strays += "\\x80";
                                                              return strays;
                                                            }()},
      // U+00E9 across the 4096th byte, then a three-byte sequence cut after two bytes.
      {a4090 + "aaaaa\xC3\xA9\xE2\x82x", a4090 + "aaaaa\xC3\xA9\\xE2\\x82x"},
  };
  for (const auto& row : cases) {
    FormulationDatabase database;
    database.addFormulatedColor("C", lab(1, 2, 3), formula(row.name, 1, {}));
    testing::internal::CaptureStdout();
    database.print();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("product \"" + row.shown + "\", quantity 1\n"))
        << row.shown.substr(4090);
  }
}
