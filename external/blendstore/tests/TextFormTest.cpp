// The CSV text form: hand-written files read as written, bad lines refused with their line
// number while the database keeps what it held, and the rules on file names.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>

#include "FormulationTestSupport.h"
#include "krx_testing/TemporaryFolder.h"

using blendstore::FormulationDatabase;
using blendstore_test::formula;
using blendstore_test::lab;

namespace {

// What the hand-written files below hold, built through the interface.
FormulationDatabase shopDatabase() {
  FormulationDatabase database;
  database.setName("Shop, \"main\"");
  database.addFormulatedColor("COLOR 001", lab(50.5, -3.25, 10),
                              formula("Paint", 1.5, {{"Red", 3}, {"Blue", 0.5}}));
  database.addFormulatedColor("Sky, \"light\"\nblue", lab(70, 0, -20),
                              formula("Gloss\r\ncoat", 2, {{"Zinc, white", 12}}));
  database.addFormulatedColor("COLOR 001", lab(50.5, -3.25, 10), formula("Matt", 0.25, {}));
  return database;
}

const char kShopCsv[] =
    "formulation database,\"Shop, \"\"main\"\"\"\r\n"
    "color,L*,a*,b*,product,quantity,ingredient,amount,ingredient,amount\r\n"
    "COLOR 001,50.5,-3.25,1e1,Paint,1.5,Red,3,Blue,.5e0\r\n"
    "\"Sky, \"\"light\"\"\nblue\",70,0,-20,\"Gloss\r\ncoat\",2,\"Zinc, white\",12\r\n"
    "COLOR 001,50.50,-3.250,10,Matt,0.25\r\n";

}  // namespace

TEST(TextForm, HandWrittenFilesReadAsWritten) {
  krx_testing::TemporaryFolder folder;
  FormulationDatabase loaded;
  loaded.loadFromFile(folder.write("shop.csv", kShopCsv));
  blendstore_test::expectSameDatabase(shopDatabase(), loaded);

  // A spreadsheet's export: byte-order mark, LF line ends, blank and padded lines, an empty
  // database name and an ingredient without a name.
  const std::string padded =
      "\xEF\xBB\xBF"
      "formulation database,,,,\n"
      "\n"
      "color,L*,a*,b*,product,quantity,ingredient,amount,,\n"
      ",,,,,,\n"
      "\xC3\xA9,1,2,3,P,4,,5,,\n";
  FormulationDatabase expected;
  expected.addFormulatedColor("\xC3\xA9", lab(1, 2, 3), formula("P", 4, {{"", 5}}));
  loaded.loadFromFile(folder.write("padded.CSV", padded));
  blendstore_test::expectSameDatabase(expected, loaded);

  // Without the name record the name is empty, as it is in `expected`.
  loaded.loadFromFile(folder.write("nameless.csv",
                                   "color,L*,a*,b*,product,quantity,ingredient,amount\r\n"
                                   "\xC3\xA9,1,2,3,P,4,,5\r\n"));
  blendstore_test::expectSameDatabase(expected, loaded);

  // The two first lines alone: a named database without colors; a name without a dot works.
  loaded.loadFromFile(folder.write("emptycsv",
                                   "formulation database,none\rcolor,L*,a*,b*,"
                                   "product,quantity\r"));
  EXPECT_EQ("none", loaded.name());
  EXPECT_EQ(0u, loaded.colorCount());
}

TEST(TextForm, WrittenFileIsTheDocumentedLayout) {
  krx_testing::TemporaryFolder folder;
  FormulationDatabase database;
  database.setName("a\"b");
  database.addFormulatedColor("x,y", lab(0.1, -0.0, 1e-300), formula("P", 2, {{"R", 1.0 / 3}}));
  database.addFormulatedColor("z", lab(100, 5, 5), formula("", 0, {{"R", 1}, {"G", 2}}));
  database.saveToFile(folder.file("out.csv"));
  EXPECT_EQ(
      "formulation database,\"a\"\"b\"\r\n"
      "color,L*,a*,b*,product,quantity,ingredient,amount,ingredient,amount\r\n"
      "\"x,y\",0.1,-0,1e-300,P,2,R,0.3333333333333333\r\n"
      "z,100,5,5,,0,R,1,G,2\r\n",
      folder.read("out.csv"));
}

TEST(TextForm, BadLinesAreRefusedWithTheirLineAndNothingChanges) {
  const std::string preamble =
      "formulation database,x\r\ncolor,L*,a*,b*,product,quantity,ingredient,amount\r\n";
  const struct {
    std::string text;
    const char* where;
    const char* why;
  } cases[] = {
      {"", "line 1", "holds no database"},
      {"colour,L*,a*,b*,product,quantity\r\n", "line 1", "first line"},
      {"color,L*,a*,b*,product\r\n", "line 1", "header"},
      {"formulation database,a,b\r\n", "line 1", "first line"},
      {"formulation database,x\r\ncolor,L,a*,b*,product,quantity\r\n", "line 2", "header"},
      {"formulation database,x\r\ncolor,L*,a*,b*,product,quantity,ingredient\r\n", "line 2",
       "header"},
      {"formulation database,x\r\ncolor,L*,a*,b*,product,quantity,amount,ingredient\r\n", "line 2",
       "header"},
      {preamble + "A,1,2,3,P\r\n", "line 3", "needs a color name"},
      {preamble + "A,1,2,3,P,1,Red\r\n", "line 3", "\"Red\" has no amount"},
      {preamble + "A,x,2,3,P,1\r\n", "line 3", "L* is not a finite number: \"x\""},
      {preamble + "A,1,2,3,P,1.5kg\r\n", "line 3", "quantity is not a finite number"},
      {preamble + "A,1, 2,3,P,1\r\n", "line 3", "a* is not a finite number: \" 2\""},
      {preamble + "A,1,2,+3,P,1\r\n", "line 3", "b* is not a finite number"},
      {preamble + "A,nan,2,3,P,1\r\n", "line 3", "L* is not a finite number"},
      {preamble + "A,1,2,3,P,1,R,inf\r\n", "line 3", "amount is not a finite number"},
      {preamble + "A,1,2,3,P,1e999\r\n", "line 3", "quantity is not a finite number"},
      // Past the largest double, 1.7976931348623157e308, however it is written.
      {preamble + "A,1,2,3,P,1,R,-1e400\r\n", "line 3", "amount is not a finite number"},
      {preamble + "A,1,1" + std::string(400, '0') + ",3,P,1\r\n", "line 3",
       "a* is not a finite number"},
      {preamble + "A,0.001e312,2,3,P,1\r\n", "line 3", "L* is not a finite number"},
      {preamble + "A,1.7976931348623159e308,2,3,P,1\r\n", "line 3", "L* is not a finite"},
      {preamble + "A,1,2,3,P,1e-400x\r\n", "line 3", "quantity is not a finite number"},
      {preamble + "A\"b,1,2,3,P,1\r\n", "line 3", "quote"},
      {preamble + "\"A\"b,1,2,3,P,1\r\n", "line 3", "quote"},
      {preamble + "A,1,2,3,P,1\r\n\"B,1,2,3,P,1\r\n", "line 4", "ends inside a quoted field"},
      // Breaks inside quoted fields and blank lines of every line end still count.
      {preamble + "\"A\r\n\n\rB\",1,2,3,P,1\r\nC,1,2,3,P,z\r\n", "line 7", "quantity"},
      {"formulation database,x\r\n\r\n\n\rcolor,L*,a*,b*,product,quantity\r\nA,1,2,3,P,q\r\n",
       "line 6", "quantity"},
      {"formulation database,x\rcolor,L*,a*,b*,product,quantity\rA,1,2,3,P,1\rA,-\r", "line 4",
       "needs a color name"},
  };
  krx_testing::TemporaryFolder folder;
  const std::string good = folder.write("good.csv", kShopCsv);
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    FormulationDatabase database;
    database.loadFromFile(good);
    const std::string path = folder.write("bad.csv", row.text);
    try {
      database.loadFromFile(path);
      ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& error) {
      const std::string text = error.what();
      EXPECT_NE(std::string::npos, text.find("\"" + path + "\", " + row.where + ":")) << text;
      EXPECT_NE(std::string::npos, text.find(row.why)) << text;
    }
    blendstore_test::expectSameDatabase(shopDatabase(), database);
  }
}

// A number too small for a double rounds to zero, as a smaller one would, and keeps its sign.
// The boundary is half the smallest subnormal, 2^-1075 = 2.47032822920623272088...e-324: a
// number just below it rounds to zero, one just above to 2^-1074 = 4.9406564584124654e-324.
TEST(TextForm, NumbersTooSmallForADoubleReadAsZeroWithTheirSign) {
  const std::string tiny = "0." + std::string(5000, '0') + "1";
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {tiny, 0.0},
      {"-" + tiny, -0.0},
      {"-" + std::string(5000, '9') + "e-5400", -0.0},
      {"12.5E-99999999999999999999999", 0.0},
      {"-.0001e-321", -0.0},
      {"2.4703282292062327e-324", 0.0},
      {"2.4703282292062328e-324", 4.9406564584124654e-324},
      {"-1e-320", -1e-320},  // a subnormal, 2024 times 2^-1074
  };
  krx_testing::TemporaryFolder folder;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text.substr(0, 40));
    const std::string record = "A," + row.text + ",0,0,P," + row.text + ",R," + row.text;
    FormulationDatabase loaded;
    loaded.loadFromFile(folder.write(
        "tiny.csv", "color,L*,a*,b*,product,quantity,ingredient,amount\r\n" + record + "\r\n"));
    const blendstore::FormulatedColor color = loaded.getFormulatedColor(0);
    EXPECT_TRUE(blendstore_test::sameBits(row.value, color.lab().L)) << color.lab().L;
    EXPECT_TRUE(blendstore_test::sameBits(row.value, color.formula(0).quantity));
    EXPECT_TRUE(blendstore_test::sameBits(row.value, color.formula(0).ingredients.at(0).amount));
  }
}

TEST(TextForm, NamesChooseTheFormAndOtherEndingsChangeNothing) {
  krx_testing::TemporaryFolder folder;
  const std::string good = folder.write("good.csv", kShopCsv);
  FormulationDatabase database;
  database.loadFromFile(good);
  for (const char* name : {"db.txt", "db.Csv", "db.cSV", "db.Bin", "db.csv ", "cs", ""}) {
    SCOPED_TRACE(name);
    const std::string path = folder.write(name[0] ? name : "empty", kShopCsv);
    EXPECT_THROW(database.saveToFile(folder.file(name)), std::invalid_argument);
    EXPECT_EQ(kShopCsv, folder.read(name[0] ? name : "empty"));
    EXPECT_THROW(database.loadFromFile(name[0] ? path : std::string()), std::invalid_argument);
  }
  blendstore_test::expectSameDatabase(shopDatabase(), database);

  // A missing file, a folder and an unwritable place are errors that name the file.
  for (const std::string& path : {folder.file("missing.csv"), folder.path() + "/dir.csv"}) {
    if (path.find("dir.csv") != std::string::npos) {
      std::filesystem::create_directory(path);
    }
    try {
      database.loadFromFile(path);
      ADD_FAILURE() << path;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string::npos, std::string(error.what()).find(path)) << error.what();
    }
  }
  // A save that is refused names the file and the system's reason.
  std::filesystem::create_symlink("loop.csv", folder.file("loop.csv"));
  const std::pair<std::string, int> refusedSaves[] = {{folder.path() + "/dir.csv", EISDIR},
                                                      {folder.file("no/such/folder.bin"), ENOENT},
                                                      {folder.file("loop.csv"), ELOOP}};
  for (const auto& [path, reason] : refusedSaves) {
    try {
      database.saveToFile(path);
      ADD_FAILURE() << path;
    } catch (const std::runtime_error& error) {
      const std::string text = error.what();
      EXPECT_NE(std::string::npos, text.find(path)) << text;
      EXPECT_NE(std::string::npos, text.find(std::strerror(reason))) << text;
    }
  }
  blendstore_test::expectSameDatabase(shopDatabase(), database);
}

// The file is read in pieces of 65536 bytes: a line end split between two pieces still counts
// once, a record goes on across them, and a spreadsheet's padding of any length says nothing.
TEST(TextForm, PiecesOfTheFileReadAsOne) {
  std::string text =
      "\xEF\xBB\xBF"
      "formulation database,x\r\ncolor,L*,a*,b*,product,quantity\r\n";
  unsigned long lines = 2;
  // Records of 13 bytes, then one longer so that its CR ends the first piece and its LF
  // begins the second.
  while (65535 - text.size() > 13 + 11) {
    text += "A,1,2,3,P,1\r\n";
    ++lines;
  }
  const std::string last = "A,1,2,3,P,";
  text += last + std::string(65535 - text.size() - last.size(), '1') + "\r\n";
  ++lines;
  ASSERT_EQ('\r', text[65535]);
  ASSERT_EQ('\n', text[65536]);

  krx_testing::TemporaryFolder folder;
  FormulationDatabase database;
  try {
    database.loadFromFile(folder.write("quote.csv", text + "B\"x,1,2,3,P,1\r\n"));
    ADD_FAILURE() << "loaded";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string::npos,
              std::string(error.what()).find(", line " + std::to_string(lines + 1) + ": a quote"))
        << error.what();
  }

  // The same lines and a record whose padding and quoted name span the next pieces.
  const std::string padded = text + "\"B\r\n" + std::string(70000, 'b') + "\",4,5,6,Q,2" +
                             std::string(200000, ',') + "\r\n";
  database.loadFromFile(folder.write("padded.csv", padded));
  ASSERT_EQ(2u, database.colorCount());
  EXPECT_EQ(lines - 2, database.getFormulatedColor(0).formulaCount());
  const blendstore::FormulatedColor b = database.getFormulatedColor(1);
  EXPECT_EQ("B\r\n" + std::string(70000, 'b'), b.name());
  EXPECT_EQ("Q", b.formula(0).product);
  EXPECT_TRUE(b.formula(0).ingredients.empty());
}
