// The export to a Swatchbank color database: one item per color, in order, under every pair.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "FormulationTestSupport.h"
#include "swatchbank/Swatchbank.h"

using blendstore::FormulationDatabase;
using blendstore_test::formula;
using blendstore_test::lab;

namespace {

struct Ender {
  void operator()(swatchbank::ColorDatabaseInterface* database) const { database->destroy(); }
};
using ColorDatabase = std::unique_ptr<swatchbank::ColorDatabaseInterface, Ender>;

}  // namespace

TEST(ColorExport, OneItemPerColorWithItsValueUnderEveryPair) {
  FormulationDatabase database;
  database.setName("Shop");
  database.addFormulatedColor("COLOR 000", lab(50, 10, -20), formula("p", 1, {}));
  database.addFormulatedColor("COLOR 000", lab(50, 10, -20), formula("q", 2, {}));
  database.addFormulatedColor(std::string(31, 'x'), lab(96.5, -0.25, 3), formula("p", 1, {}));
  database.addFormulatedColor("", lab(0, 0, 0), formula("p", 1, {}));

  ColorDatabase exported(database.createColorDatabase());
  ASSERT_EQ(3u, exported->getTotItems());
  EXPECT_EQ(1u, exported->getTotGroups());
  for (unsigned i = 0; i < 3; ++i) {
    const blendstore::FormulatedColor color = database.getFormulatedColor(i);
    const swatchbank::ColorDatabaseItem item = exported->getItem(i);
    EXPECT_EQ(color.name(), item.name);
    EXPECT_STREQ("Shop", item.text);
    EXPECT_EQ(0, item.group);
    for (int illuminant = 0; illuminant < 8; ++illuminant) {
      for (int observer = 0; observer < 2; ++observer) {
        const huemetry::ColorIlluminantObserver pair(
            static_cast<huemetry::IlluminantType>(illuminant),
            static_cast<huemetry::ObserverType>(observer));
        SCOPED_TRACE(std::to_string(i) + " " + pair.getIlluminantName() + "/" +
                     pair.getObserverName());
        const huemetry::ColorXYZ want =
            huemetry::ColorLab(color.lab().L, color.lab().a, color.lab().b, pair).toXYZ();
        const huemetry::ColorXYZ got = item.colorSpaces.getColorSpace(pair);
        EXPECT_DOUBLE_EQ(want.X, got.X);
        EXPECT_DOUBLE_EQ(want.Y, got.Y);
        EXPECT_DOUBLE_EQ(want.Z, got.Z);
        EXPECT_EQ(pair, got.illuminantObserver);
      }
    }
  }
  // Hand computation, CIE 15:2004: L* 50 gives Y = 100 ((50 + 16) / 116)^3 = 18.4187...
  const huemetry::ColorXYZ d65 =
      exported->getItem(0).colorSpaces.getColorSpace(huemetry::ColorIlluminantObserver());
  EXPECT_NEAR(18.418651851244416, d65.Y, 1e-9);
}

TEST(ColorExport, NamesLongerThanAnItemHoldsAreRefused) {
  FormulationDatabase database;
  database.addFormulatedColor("fits", lab(1, 2, 3), formula("p", 1, {}));
  database.addFormulatedColor(std::string(32, 'y'), lab(1, 2, 3), formula("p", 1, {}));
  try {
    database.createColorDatabase();
    ADD_FAILURE() << "exported";
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string::npos, std::string(error.what()).find("longer than 31")) << error.what();
  }
  FormulationDatabase zero;
  zero.addFormulatedColor(std::string("a\0b", 3), lab(1, 2, 3), formula("p", 1, {}));
  EXPECT_THROW(zero.createColorDatabase(), std::invalid_argument);
}

TEST(ColorExport, LongDatabaseNamesAreCutAtACharacterInTheItemText) {
  FormulationDatabase database;
  // 254 ASCII characters and then a two-byte letter: 256 bytes, one more than the text keeps.
  database.setName(std::string(254, 'n') + "\xC3\xA9");
  database.addFormulatedColor("c", lab(1, 2, 3), formula("p", 1, {}));
  ColorDatabase exported(database.createColorDatabase());
  EXPECT_EQ(std::string(254, 'n'), exported->getItem(0).text);
}

// A color database holds 32767 items, and its save refuses more: an export of more colors is
// refused before anything is made, naming both numbers.
TEST(ColorExport, MoreColorsThanAColorDatabaseHoldsAreRefused) {
  FormulationDatabase database;
  for (int c = 0; c < 32767; ++c) {
    database.addFormulatedColor("C" + std::to_string(c), lab(50, 0, 0), formula("p", 1, {}));
  }
  ColorDatabase exported(database.createColorDatabase());
  EXPECT_EQ(32767u, exported->getTotItems());

  database.addFormulatedColor("one more", lab(50, 0, 0), formula("p", 1, {}));
  try {
    database.createColorDatabase();
    ADD_FAILURE() << "exported";
  } catch (const std::length_error& error) {
    const std::string text = error.what();
    EXPECT_NE(std::string::npos, text.find("32768 colors")) << text;
    EXPECT_NE(std::string::npos, text.find("32767")) << text;
  }
}
