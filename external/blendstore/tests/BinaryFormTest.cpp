// The binary form against bytes laid out by hand from the documented layout, and damaged
// files: every cut and many changed bytes are refused with an offset, never half loaded.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "FormulationTestSupport.h"
#include "krx_testing/TemporaryFolder.h"

using blendstore::FormulationDatabase;
using blendstore_test::formula;
using blendstore_test::lab;

namespace {

// Little-endian fields appended by hand; doubles as their IEEE 754 bit patterns.
struct Bytes {
  std::string data;
  Bytes& u32(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) data.push_back(static_cast<char>(v >> shift));
    return *this;
  }
  Bytes& bits(std::uint64_t v) {
    for (int shift = 0; shift < 64; shift += 8) data.push_back(static_cast<char>(v >> shift));
    return *this;
  }
  Bytes& text(const std::string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    data += s;
    return *this;
  }
};

constexpr std::uint64_t k50 = 0x4049000000000000;        // 50.0
constexpr std::uint64_t kMinus1p5 = 0xBFF8000000000000;  // -1.5
constexpr std::uint64_t kQuarter = 0x3FD0000000000000;   // 0.25
constexpr std::uint64_t k2 = 0x4000000000000000;         // 2.0
constexpr std::uint64_t k3 = 0x4008000000000000;         // 3.0
constexpr std::uint64_t kHalf = 0x3FE0000000000000;      // 0.5
constexpr std::uint64_t kNaN = 0x7FF8000000000000;

// Database "ab": color "C" (50, -1.5, 0.25) with formula "P" (2; R 3) and formula "Q" (0.5).
// Offsets: magic 0, version 4, name 8, color count 14, color name 18, L* 23, a* 31, b* 39,
// formula count 47, first product 51, ..., end 98.
Bytes fixture(std::uint32_t colorCount = 1, std::uint32_t formulaCount = 2, std::uint64_t L = k50) {
  Bytes b;
  b.u32(0x5A3B73BD).u32(1).text("ab").u32(colorCount);
  b.text("C").bits(L).bits(kMinus1p5).bits(kQuarter).u32(formulaCount);
  if (formulaCount > 0) b.text("P").bits(k2).u32(1).text("R").bits(k3);
  if (formulaCount > 1) b.text("Q").bits(kHalf).u32(0);
  return b;
}

FormulationDatabase fixtureDatabase() {
  FormulationDatabase database;
  database.setName("ab");
  database.addFormulatedColor("C", lab(50, -1.5, 0.25), formula("P", 2, {{"R", 3}}));
  database.addFormulatedColor("C", lab(50, -1.5, 0.25), formula("Q", 0.5, {}));
  return database;
}

FormulationDatabase otherDatabase() {
  FormulationDatabase database;
  database.setName("before");
  database.addFormulatedColor("kept", lab(1, 2, 3), formula("p", 1, {{"i", 4}}));
  return database;
}

// Loads `bytes` into a database holding otherDatabase(); answers the error text, empty when it
// loaded, and checks that a refused file changed nothing.
std::string loadOver(const krx_testing::TemporaryFolder& folder, const std::string& bytes) {
  FormulationDatabase database = otherDatabase();
  const std::string path = folder.write("damaged.bin", bytes);
  try {
    database.loadFromFile(path);
    return std::string();
  } catch (const std::runtime_error& error) {
    blendstore_test::expectSameDatabase(otherDatabase(), database);
    return error.what();
  }
}

}  // namespace

TEST(BinaryForm, ReadsAndWritesTheDocumentedLayout) {
  krx_testing::TemporaryFolder folder;
  const std::string bytes = fixture().data;
  ASSERT_EQ(98u, bytes.size());
  FormulationDatabase loaded;
  loaded.loadFromFile(folder.write("fixture.BIN", bytes));
  blendstore_test::expectSameDatabase(fixtureDatabase(), loaded);

  fixtureDatabase().saveToFile(folder.file("saved.bin"));
  EXPECT_EQ(bytes, folder.read("saved.bin"));

  FormulationDatabase().saveToFile(folder.file("empty.bin"));
  EXPECT_EQ(Bytes().u32(0x5A3B73BD).u32(1).u32(0).u32(0).data, folder.read("empty.bin"));
}

TEST(BinaryForm, FaultsNameTheirOffset) {
  Bytes duplicate = fixture(2, 1);
  duplicate.text("C").bits(k50).bits(kMinus1p5).bits(kQuarter).u32(1).text("Z").bits(k2).u32(0);
  // The same color twice, its L* once +0 and once -0, which compare equal.
  Bytes zeroes;
  zeroes.u32(0x5A3B73BD).u32(1).text("").u32(2);
  for (const std::uint64_t L : {std::uint64_t{0}, std::uint64_t{0x8000000000000000}}) {
    zeroes.text("Z").bits(L).bits(0).bits(0).u32(1).text("P").bits(k2).u32(0);
  }
  Bytes longName;
  longName.u32(0x5A3B73BD).u32(1).u32(0xFFFFFFFF).data += "ab";
  Bytes manyIngredients;
  manyIngredients.u32(0x5A3B73BD)
      .u32(1)
      .text("")
      .u32(1)
      .text("C")
      .bits(k50)
      .bits(k50)
      .bits(k50)
      .u32(1)
      .text("P")
      .bits(k2)
      .u32(0x40000000)
      .bits(0);
  // Color "C" with formula "P" (2, no ingredients), then color "D" without formulas: its
  // formula count at 97, the file's end at 101. The 83 bytes after the color count hold these
  // two colors, which the count's check must let by for the second's own check to tell.
  Bytes lastWithoutFormula;
  lastWithoutFormula.u32(0x5A3B73BD).u32(1).text("ab").u32(2);
  lastWithoutFormula.text("C").bits(k50).bits(kMinus1p5).bits(kQuarter).u32(1);
  lastWithoutFormula.text("P").bits(k2).u32(0);
  lastWithoutFormula.text("D").bits(k50).bits(kMinus1p5).bits(kQuarter).u32(0);
  const struct {
    std::string bytes;
    const char* where;
    const char* why;
  } cases[] = {
      {"", "byte offset 0", "ends inside the magic number"},
      {Bytes().u32(0x5A3B73DB).u32(1).data, "byte offset 0", "magic"},
      {Bytes().u32(0x5A3B73BD).u32(2).data, "byte offset 4", "format version 2"},
      {longName.data, "byte offset 8", "4294967295 bytes long"},
      // Three colors need 96 bytes at least, and 80 follow the count.
      {fixture(3).data, "byte offset 14", "color count 3"},
      {fixture(2).data, "byte offset 98", "ends inside a color name"},
      {fixture(1, 0).data + std::string(16, '\0'), "byte offset 47", "without formulas"},
      {fixture(1, 0).data, "byte offset 47", "a color without formulas"},
      {lastWithoutFormula.data, "byte offset 97", "a color without formulas"},
      {fixture(1, 3).data, "byte offset 47", "formula count 3"},
      {fixture(1, 2, kNaN).data, "byte offset 23", "L* is not a finite number"},
      {fixture(1, 2, 0xFFF0000000000000).data, "byte offset 23", "not a finite number"},
      {fixture().data + "x", "byte offset 98", "1 bytes after the last color"},
      {duplicate.data, "byte offset 81", "second color of the same name"},
      {zeroes.data, "byte offset 66", "second color of the same name"},
      // A file damaged after a repeated color is refused for the damage.
      {duplicate.data + "x", "byte offset 131", "1 bytes after the last color"},
      {manyIngredients.data, "byte offset 62", "ingredient count 1073741824"},
  };
  krx_testing::TemporaryFolder folder;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.why);
    const std::string error = loadOver(folder, row.bytes);
    EXPECT_NE(std::string::npos, error.find("damaged.bin\", " + std::string(row.where) + ":"))
        << error;
    EXPECT_NE(std::string::npos, error.find(row.why)) << error;
  }
}

TEST(BinaryForm, EveryCutIsRefused) {
  krx_testing::TemporaryFolder folder;
  const std::string bytes = fixture().data;
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    SCOPED_TRACE(size);
    const std::string error = loadOver(folder, bytes.substr(0, size));
    EXPECT_NE(std::string::npos, error.find("byte offset")) << error;
  }
}

TEST(BinaryForm, ChangedBytesLoadWholeOrNotAtAll) {
  krx_testing::TemporaryFolder folder;
  const std::string bytes = fixture().data;
  int refused = 0;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    for (unsigned char value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      std::string damaged = bytes;
      damaged[at] = static_cast<char>(value);
      SCOPED_TRACE(std::to_string(at) + " := " + std::to_string(value));
      const std::string error = loadOver(folder, damaged);
      if (!error.empty()) {
        ++refused;
        EXPECT_NE(std::string::npos, error.find("byte offset")) << error;
      }
    }
  }
  // Changed names and numbers still load; changed structure does not.
  EXPECT_GT(refused, 100);
}
