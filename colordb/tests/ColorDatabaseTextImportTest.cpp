// The text import and the choice of format by the file's extension. Expected colors come from
// the white points of the illuminant/observer table (D65/2: X 0.95042855, Z 1.08890037) and
// from the single-precision rounding of the numbers written in each file.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DatabaseFileFixtures.h"
#include "huemetry/Colors.h"
#include "krx_testing/swatchbank/DatabaseTestSupport.h"

using namespace fixtures;
using namespace swatchbank_test;
using huemetry::ColorIlluminantObserver;
using huemetry::ColorXYZ;
using swatchbank::ColorDatabaseItem;

namespace {

const ColorIlluminantObserver kD65_2(huemetry::ILLUMINANT_D65, huemetry::OBSERVER_2_DEG);
const ColorIlluminantObserver kD50_10(huemetry::ILLUMINANT_D50, huemetry::OBSERVER_10_DEG);

// An import of `items` colors: `blocks` holds each block's illuminant/observer lines and
// color lines, joined with `lineBreak`.
std::string importText(unsigned items, unsigned blockCount, const std::string& code,
                       const std::vector<std::vector<std::string>>& blocks,
                       const std::string& lineBreak = "\n") {
  std::string text = "Color import" + lineBreak + "Items;" + std::to_string(items) + lineBreak +
                     "Blocks;" + std::to_string(blockCount) + lineBreak + "Space;" + code +
                     lineBreak;
  for (const auto& block : blocks) {
    for (const std::string& line : block) text += line + lineBreak;
  }
  return text;
}

void expectDefaultSlot(const ColorXYZ& xyz) {
  EXPECT_EQ(0.0, xyz.X);
  EXPECT_EQ(0.0, xyz.Y);
  EXPECT_EQ(0.0, xyz.Z);
  EXPECT_TRUE(xyz.illuminantObserver == ColorIlluminantObserver());
}

class TextImport : public ::testing::Test {
 protected:
  // Writes `text` as `name` in the test's folder and loads it into `db`.
  void load(const std::string& text, const std::string& name = "import.csv") {
    const std::string path = folder.file(name);
    writeText(path, text);
    db->loadFromFile(path.c_str());
  }
  std::string loadError(const std::string& text, const std::string& name = "import.csv") {
    return errorOf([&] { load(text, name); });
  }

  TemporaryFolder folder;
  Database db = newDatabase();
};

}  // namespace

// Two XYZ colors in one D65/2 block: the numbers of their lines in the D65/2 slot, tagged
// D65/2; the other 15 slots keep their defaults.
TEST_F(TextImport, XyzColorsFillTheirBlocksSlot) {
  load(importText(
      2, 1, "0",
      {{"Illuminant;D65", "Observer;2", "red;41.24;21.26;1.93", "white;95.05;100;108.9"}}));
  ASSERT_EQ(2u, db->getTotItems());
  const ColorDatabaseItem red = db->getItem(0);
  EXPECT_STREQ("red", red.name);
  EXPECT_STREQ("white", db->getItem(1).name);
  const ColorXYZ xyz = red.colorSpaces.getColorSpace(kD65_2);
  EXPECT_EQ(double(41.24f), xyz.X);
  EXPECT_EQ(double(21.26f), xyz.Y);
  EXPECT_EQ(double(1.93f), xyz.Z);
  EXPECT_TRUE(xyz.illuminantObserver == kD65_2);
  for (unsigned slot = 0; slot < 16; ++slot) {
    if (slot != 8) expectDefaultSlot(red.colorSpaces.getColorSpace(pairOfSlot(slot)));
  }
  EXPECT_EQ(0, red.group);
  EXPECT_STREQ("", red.text);
  EXPECT_FALSE(db->isReadOnly());
}

// Two blocks fill two slots; the names come from the first block only, the blocks being
// matched by line position.
TEST_F(TextImport, BlocksAreMatchedByPosition) {
  load(importText(2, 2, "0",
                  {{"Illuminant;D65", "Observer;2", "one;1;2;3", "two;4;5;6"},
                   {"Illuminant;D50", "Observer;10", "other name;7;8;9", "x;10;11;12"}}));
  ASSERT_EQ(2u, db->getTotItems());
  const ColorDatabaseItem two = db->getItem(1);
  EXPECT_STREQ("two", two.name);
  EXPECT_EQ(4.0, two.colorSpaces.getColorSpace(kD65_2).X);
  const ColorXYZ d50 = two.colorSpaces.getColorSpace(kD50_10);
  EXPECT_EQ(10.0, d50.X);
  EXPECT_EQ(12.0, d50.Z);
  EXPECT_TRUE(d50.illuminantObserver == kD50_10);
  EXPECT_STREQ("one", db->getItem(0).name);
}

// A later block of the same pair wins.
TEST_F(TextImport, LaterBlockOfTheSamePairWins) {
  load(importText(
      1, 2, "0",
      {{"Illuminant;D65", "Observer;2", "a;1;1;1"}, {"Illuminant;D65", "Observer;2", "b;2;2;2"}}));
  EXPECT_EQ(2.0, db->getItem(0).colorSpaces.getColorSpace(kD65_2).Y);
  EXPECT_STREQ("a", db->getItem(0).name);
}

// L* = 100, a* = b* = 0 is 100 times the pair's white point (D65/2 from the white point table).
TEST_F(TextImport, LabColorsConvertToXyz) {
  load(importText(1, 1, "2", {{"Illuminant;D65", "Observer;2", "white;100;0;0"}}));
  const ColorXYZ xyz = db->getItem(0).colorSpaces.getColorSpace(kD65_2);
  EXPECT_NEAR(95.042855, xyz.X, 1e-9);
  EXPECT_NEAR(100.0, xyz.Y, 1e-9);
  EXPECT_NEAR(108.890037, xyz.Z, 1e-9);
}

// sRGB white under D65 is the D65 white at Y = 100 (to the precision of the sRGB matrix);
// under D50 the color library refuses with its own character string, which passes through.
TEST_F(TextImport, RgbConvertsOnlyUnderTheWorkingSpacesIlluminant) {
  load(importText(1, 1, "6", {{"Illuminant;D65", "Observer;2", "white;255;255;255"}}));
  const ColorXYZ xyz = db->getItem(0).colorSpaces.getColorSpace(kD65_2);
  EXPECT_NEAR(100.0, xyz.Y, 0.01);
  EXPECT_NEAR(95.04, xyz.X, 0.05);
  EXPECT_NEAR(108.89, xyz.Z, 0.05);

  const std::string path = folder.file("d50.txt");
  writeText(path, importText(1, 1, "6", {{"Illuminant;D50", "Observer;2", "white;255;255;255"}}));
  try {
    db->loadFromFile(path.c_str());
    ADD_FAILURE() << "no error";
  } catch (const char* text) {
    EXPECT_STREQ("Not the default RGB space illuminant", text);
  }
  EXPECT_TRUE(db->isEmpty());
}

// Codes without a conversion fail with "Unknown exception" once there is a color to convert.
TEST_F(TextImport, UnknownColorSpaceCodes) {
  for (const char* code : {"1", "3", "9", "-1", "0x10"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(kUnknown,
              loadError(importText(1, 1, code, {{"Illuminant;D65", "Observer;2", "a;1;2;3"}})));
    EXPECT_TRUE(db->isEmpty());
  }
  // 0x7 is Yxy written in hexadecimal, as an integer field allows.
  load(importText(1, 1, "0x7", {{"Illuminant;D65", "Observer;2", "a;50;0.3127;0.329"}}));
  EXPECT_NEAR(50.0, db->getItem(0).colorSpaces.getColorSpace(kD65_2).Y, 1e-5);
  // Without colors there is nothing to convert.
  load(importText(0, 1, "3", {{"Illuminant;D65", "Observer;2"}}));
  EXPECT_TRUE(db->isEmpty());
}

// N = 0 gives an empty database, but the block headers are still checked; M = 0 gives N items
// with empty names and default colors.
TEST_F(TextImport, EmptyCountsAndBlocks) {
  load(importText(0, 2, "0", {{"Illuminant;D65", "Observer;2"}, {"Illuminant;A", "Observer;10"}}));
  EXPECT_TRUE(db->isEmpty());
  EXPECT_EQ(kInvalidFile,
            loadError(importText(
                0, 2, "0", {{"Illuminant;D65", "Observer;2"}, {"Illuminant;X", "Observer;10"}})));
  // Labels are not read, so they may be empty.
  load("t\n;1\n;1\n;0\n;D65\n;2\na;1;2;3\n");
  EXPECT_EQ(1u, db->getTotItems());
  load(importText(3, 0, "2", {}));
  ASSERT_EQ(3u, db->getTotItems());
  const ColorDatabaseItem item = db->getItem(2);
  EXPECT_STREQ("", item.name);
  for (unsigned slot = 0; slot < 16; ++slot)
    expectDefaultSlot(item.colorSpaces.getColorSpace(pairOfSlot(slot)));
}

// Numbers are read in single precision; a color line may carry more after its third number.
TEST_F(TextImport, NumbersAreSinglePrecision) {
  load(importText(1, 1, "0", {{"Illuminant;F11", "Observer;10", "a;0.1234567;-1e-3;7;remark"}}));
  const ColorXYZ xyz = db->getItem(0).colorSpaces.getColorSpace(pairOfSlot(15));
  EXPECT_EQ(double(0.1234567f), xyz.X);
  EXPECT_NE(0.1234567, xyz.X);
  EXPECT_EQ(double(-1e-3f), xyz.Y);
}

// A file written with CR LF line breaks reads as the same file with LF.
TEST_F(TextImport, CrLfLinesReadAsLf) {
  const std::vector<std::vector<std::string>> blocks{
      {"Illuminant;C", "Observer;10", "one;1;2;3", "two;4;5;6"},
      {"Illuminant;D65 ", "Observer;2", "one;7;8;9", "two;10;11;12.5"}};
  load(importText(2, 2, "0", blocks, "\r\n"));
  ASSERT_EQ(2u, db->getTotItems());
  EXPECT_STREQ("two", db->getItem(1).name);
  EXPECT_EQ(12.5, db->getItem(1).colorSpaces.getColorSpace(kD65_2).Z);
  EXPECT_EQ(3.0, db->getItem(0).colorSpaces.getColorSpace(pairOfSlot(3)).Z);
}

// A header's label is read up to its ';' across line breaks: blank lines and lines without a
// ';' before a header line belong to its label. Color lines are counted, so none may be blank.
TEST_F(TextImport, HeaderLabelsReachAcrossBlankAndCommentLines) {
  const std::string text =
      "Color import\n\nItems;2\n\nBlocks;2\nSpace;0\n\n# first block\nIlluminant;D65\n\n"
      "Observer;2\none;1;2;3\ntwo;4;5;6\n\n\n# second block\nIlluminant;D50\nObserver;10\n"
      "other;7;8;9\nnames;10;11;12\n";
  for (const std::string& lineBreak : {std::string("\n"), std::string("\r\n")}) {
    SCOPED_TRACE(lineBreak.size());
    std::string file;
    for (const char c : text) file += c == '\n' ? lineBreak : std::string(1, c);
    load(file);
    ASSERT_EQ(2u, db->getTotItems());
    const ColorDatabaseItem one = db->getItem(0), two = db->getItem(1);
    EXPECT_STREQ("one", one.name);
    EXPECT_STREQ("two", two.name);
    EXPECT_EQ(6.0, two.colorSpaces.getColorSpace(kD65_2).Z);
    EXPECT_EQ(7.0, one.colorSpaces.getColorSpace(kD50_10).X);
    EXPECT_EQ(12.0, two.colorSpaces.getColorSpace(kD50_10).Z);
  }

  const std::string manyBlankLines(120, '\n');
  EXPECT_EQ(kInvalidFile, loadError("t\nItems;1\n" + manyBlankLines +
                                    "Blocks;1\nSpace;0\nIlluminant;D65\nObserver;2\na;1;2;3\n"));
  EXPECT_EQ(
      kInvalidFile,
      loadError("t\nItems;2\nBlocks;1\nSpace;0\nIlluminant;D65\nObserver;2\na;1;2;3\n\nb;4;5;6\n"));
  EXPECT_TRUE(db->isEmpty());
}

// The longest line the importer holds is 255 characters with its line break.
TEST_F(TextImport, LongestLine) {
  const std::string title(254, 't');
  load(title + "\nItems;1\nBlocks;1\nSpace;0\nIlluminant;D65\nObserver;2\na;1;2;3\n");
  EXPECT_EQ(1u, db->getTotItems());
  load(title + "\r\nItems;1\r\nBlocks;1\r\nSpace;0\r\nIlluminant;D65\r\nObserver;2\r\na;1;2;3");
  EXPECT_EQ(1u, db->getTotItems());
  EXPECT_EQ(
      kInvalidFile,
      loadError(title + "t\nItems;1\nBlocks;1\nSpace;0\nIlluminant;D65\nObserver;2\na;1;2;3\n"));
}

// Every formatted read is examined: each of these files is refused with code 9 and leaves an
// empty, unlocked database.
TEST_F(TextImport, MalformedFilesAreRefused) {
  const std::string good = "a;1;2;3";
  const std::string name31(31, 'n');
  struct Case {
    const char* what;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"empty file", ""},
      {"only a title", "Color import\n"},
      {"count not a number", "t\nItems;x\nBlocks;1\nSpace;0\nIlluminant;D65\nObserver;2\n" + good},
      {"count without its ';'",
       "t\nItems 1\nBlocks;1\nSpace;0\nIlluminant;D65\nObserver;2\n" + good},
      {"count label over 100", "t\n" + std::string(101, 'l') +
                                   ";1\nBlocks;1\nSpace;0\nIlluminant;D65\nObserver;2\n" + good},
      {"N above 32767", importText(32768, 1, "0", {{"Illuminant;D65", "Observer;2", good}})},
      {"N negative", "t\nItems;-1\nBlocks;1\nSpace;0\nIlluminant;D65\nObserver;2\n" + good},
      {"M above 16", importText(1, 17, "0", {{"Illuminant;D65", "Observer;2", good}})},
      {"code missing", "t\nItems;1\nBlocks;1\nSpace;\nIlluminant;D65\nObserver;2\n" + good},
      {"illuminant in lower case", importText(1, 1, "0", {{"Illuminant;d65", "Observer;2", good}})},
      {"illuminant followed by ';'",
       importText(1, 1, "0", {{"Illuminant;D65;", "Observer;2", good}})},
      {"illuminant token too long",
       importText(1, 1, "0", {{"Illuminant;D65D65D65D65", "Observer;2", good}})},
      {"illuminant missing", importText(1, 1, "0", {{"Illuminant;", "Observer;2", good}})},
      {"observer 5", importText(1, 1, "0", {{"Illuminant;D65", "Observer;5", good}})},
      {"observer line missing", importText(1, 1, "0", {{"Illuminant;D65"}})},
      {"fewer color lines than N",
       importText(3, 1, "0", {{"Illuminant;D65", "Observer;2", good, good}})},
      {"second block missing", importText(1, 2, "0", {{"Illuminant;D65", "Observer;2", good}})},
      {"color name empty", importText(1, 1, "0", {{"Illuminant;D65", "Observer;2", ";1;2;3"}})},
      {"color name over 31",
       importText(1, 1, "0", {{"Illuminant;D65", "Observer;2", name31 + "n;1;2;3"}})},
      {"third number missing", importText(1, 1, "0", {{"Illuminant;D65", "Observer;2", "a;1;2"}})},
      {"third number empty", importText(1, 1, "0", {{"Illuminant;D65", "Observer;2", "a;1;2;"}})},
      {"number not numeric", importText(1, 1, "0", {{"Illuminant;D65", "Observer;2", "a;1;x;3"}})},
      {"blank before ';'", importText(1, 1, "0", {{"Illuminant;D65", "Observer;2", "a;1 ;2;3"}})},
      {"number beyond single precision",
       importText(1, 1, "0", {{"Illuminant;D65", "Observer;2", "a;1e39;2;3"}})},
      {"number not finite", importText(1, 1, "0", {{"Illuminant;D65", "Observer;2", "a;nan;2;3"}})},
      {"color line over 255",
       importText(1, 1, "0",
                  {{"Illuminant;D65", "Observer;2", "a;1;2;3" + std::string(250, ' ')}})},
      {"bad line in a later block", importText(2, 2, "0",
                                               {{"Illuminant;D65", "Observer;2", good, good},
                                                {"Illuminant;A", "Observer;2", good, "b;1;2"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db->addItem(ColorDatabaseItem());
    EXPECT_EQ(kInvalidFile, loadError(c.text));
    EXPECT_TRUE(db->isEmpty());
    EXPECT_FALSE(db->isReadOnly());
  }
  // The longest name fits.
  load(importText(1, 1, "0", {{"Illuminant;D65", "Observer;2", name31 + ";1;2;3"}}));
  EXPECT_EQ(name31, db->getItem(0).name);
}

// The import leaves the database unlocked, without a password and with its flag as it was.
TEST_F(TextImport, LeavesUnlockedWithoutPasswordKeepingTheFlag) {
  db->setPassword("");
  db->setFlagged();
  db->setReadOnly(true, "");
  load(importText(1, 1, "0", {{"Illuminant;D65", "Observer;2", "a;1;2;3"}}));
  EXPECT_FALSE(db->isReadOnly());
  EXPECT_TRUE(db->isFlagged());
  EXPECT_EQ("", password(*db));
  EXPECT_EQ(1u, db->getTotItems());
}

// The format follows the extension after the last '.': cdb/CDB binary, csv/CSV/txt/TXT text,
// anything else (mixed case, none) code 9 with an empty, unlocked database; a locked database
// with a password refuses any load with 16 and keeps its items.
TEST_F(TextImport, FormatFollowsTheExtension) {
  const std::string text = importText(1, 1, "0", {{"Illuminant;D65", "Observer;2", "a;1;2;3"}});
  for (const char* name : {"i.csv", "i.CSV", "i.txt", "i.TXT", "folder.cdb/i.txt"}) {
    SCOPED_TRACE(name);
    if (std::string(name).find('/') != std::string::npos) {
      ASSERT_EQ(0, system(("mkdir -p '" + folder.file("folder.cdb") + "'").c_str()));
    }
    load(text, name);
    EXPECT_EQ(1u, db->getTotItems());
  }
  Database binary = newDatabase();
  binary->addItem(ColorDatabaseItem());
  binary->addItem(ColorDatabaseItem());
  for (const char* name : {"b.cdb", "b.CDB", "b.txt.cdb"}) {
    SCOPED_TRACE(name);
    binary->saveToFile(folder.file(name).c_str());
    db->loadFromFile(folder.file(name).c_str());
    EXPECT_EQ(2u, db->getTotItems());
  }
  for (const char* name : {"i.dat", "i.Cdb", "i.Csv", "i.tXT", "noextension", "i.", "i.csv.bak"}) {
    SCOPED_TRACE(name);
    db->addItem(ColorDatabaseItem());
    db->setReadOnly(true, "");
    EXPECT_EQ(kInvalidFile, loadError(text, name));
    EXPECT_TRUE(db->isEmpty());
    EXPECT_FALSE(db->isReadOnly());
  }
  // A binary file under a text extension is not a valid import.
  writeFile(folder.file("bin.csv"), readFile(folder.file("b.cdb")));
  EXPECT_EQ(kInvalidFile, errorOf([&] { db->loadFromFile(folder.file("bin.csv").c_str()); }));
  EXPECT_EQ(kCannotOpen, errorOf([&] { db->loadFromFile(folder.file("missing.csv").c_str()); }));
  // A folder is no file to open, under either format's extension.
  for (const char* name : {"folder.csv", "folder.cdb"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(0, system(("mkdir -p '" + folder.file(name) + "'").c_str()));
    EXPECT_EQ(kCannotOpen, errorOf([&] { db->loadFromFile(folder.file(name).c_str()); }));
  }

  db->addItem(ColorDatabaseItem());
  db->setPassword("pw");
  db->setReadOnly(true, "");
  EXPECT_EQ(kWrongPassword, loadError(text));
  EXPECT_EQ(1u, db->getTotItems());
  EXPECT_TRUE(db->isReadOnly());
}
