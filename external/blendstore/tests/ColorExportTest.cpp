// The export to a Swatchbank color database: one item per color, in order, under every pair.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "FormulationTestSupport.h"
#include "krx_testing/TemporaryFolder.h"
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

// The color database file keeps each coordinate as its thousandths cut toward zero in a signed
// 32-bit field, so a coordinate's thousandfold value must lie strictly between -2^31 - 1 and
// 2^31. Hand computation from the white points (CIE 15:2004, XYZ = 100 Xw f^-1(f)), with the
// values of each row on both sides of that limit:
// - L* 3033.3290608096, a* = b* = 0 under C/2 degree (Zw 1.1822): Z = 118.22 ((L + 16) / 116)^3
//   = 2147483.64739992..., stored 2147483647; L* 3033.3290613776 gives 2147483.64859995...;
// - L* 0, a* -75231845.899416, b* 0 under A/10 degree (Xw 1.1114), on the straight part of
//   f^-1: X = 111.14 (a / 500) (108 / 841) = -2147483.64839999..., stored -2^31 itself;
//   a* -75231845.941455 gives -2147483.64959999... (A/2 degree, Xw 1.09846607, stays inside).
TEST(ColorExport, CoordinatesTheColorDatabaseFileHoldsAreExportedOthersRefused) {
  FormulationDatabase database;
  database.setName("Limits");
  database.addFormulatedColor("Light", lab(3033.3290608096, 0, 0), formula("p", 1, {}));
  database.addFormulatedColor("Green", lab(0, -75231845.899416, 0), formula("p", 1, {}));
  const huemetry::ColorIlluminantObserver c2(huemetry::ILLUMINANT_C, huemetry::OBSERVER_2_DEG);
  const huemetry::ColorIlluminantObserver a10(huemetry::ILLUMINANT_A, huemetry::OBSERVER_10_DEG);
  {
    ColorDatabase exported(database.createColorDatabase());
    EXPECT_NEAR(2147483.64739992, exported->getItem(0).colorSpaces.getColorSpace(c2).Z, 1e-6);
    EXPECT_NEAR(-2147483.64839999, exported->getItem(1).colorSpaces.getColorSpace(a10).X, 1e-6);
    krx_testing::TemporaryFolder folder;
    const std::string path = folder.file("limits.cdb");
    exported->saveToFile(path.c_str());
    ColorDatabase reloaded(swatchbank::createColorDatabase());
    reloaded->loadFromFile(path.c_str());
    EXPECT_EQ(2147483647 / 1000.0, reloaded->getItem(0).colorSpaces.getColorSpace(c2).Z);
    EXPECT_EQ(-2147483648.0 / 1000.0, reloaded->getItem(1).colorSpaces.getColorSpace(a10).X);
  }

  const struct {
    const char* name;
    double L, a;
    std::string refusal;
  } refused[] = {
      {"Lighter", 3033.3290613776, 0,
       "Color \"Lighter\" (L* 3033.3290613776, a* 0, b* 0) can't become a color database item: "
       "under C/2 its Z is 2147483.6485999"},
      {"Greener", 0, -75231845.941455,
       "Color \"Greener\" (L* 0, a* -75231845.941455, b* 0) can't become a color database item: "
       "under A/10 its X is -2147483.6495999"},
      {"Blinding", 1e200, 0,
       "Color \"Blinding\" (L* 1e+200, a* 0, b* 0) can't become a color database item: under "
       "A/2 its X is inf, which a color database file can't hold (thousandths in 32 bits)"},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.name);
    FormulationDatabase more = database;
    more.addFormulatedColor(row.name, lab(row.L, row.a, 0), formula("p", 1, {}));
    // Only the first refused color is named.
    more.addFormulatedColor("Later", lab(1e300, 0, 0), formula("p", 1, {}));
    try {
      ColorDatabase exported(more.createColorDatabase());
      ADD_FAILURE() << "exported";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(row.refusal, std::string(error.what()).substr(0, row.refusal.size()));
    }
  }
}
