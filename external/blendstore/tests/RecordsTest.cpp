// The value records callers build and copy themselves: the formulation selection a project
// snapshot keeps, a formula, a formulated color, and the version query.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "blendstore/Blendstore.h"

using blendstore::ColorFormula;
using blendstore::FormulationDatabase;
using blendstore::FormulationFormSelection;

// A default selection has empty texts, L* 0 under D65 and a zero raw value. The source below
// differs from that in every member, so a copy or an assignment that skipped a member would show
// it.
TEST(FormulationFormSelection, StartsEmptyAndCopiesEveryMember) {
  FormulationFormSelection fresh;
  EXPECT_EQ("", fresh.firstText);
  EXPECT_EQ("", fresh.secondText);
  EXPECT_EQ("", fresh.thirdText);
  EXPECT_EQ(0.0, fresh.lab.L);
  EXPECT_EQ(huemetry::ILLUMINANT_D65, fresh.lab.illuminantObserver.illuminant);
  EXPECT_EQ(0u, fresh.rawValue);

  FormulationFormSelection source;
  source.firstText = "first";
  source.secondText = std::string(300, 's');
  source.lab = huemetry::ColorLab(50, -2, 3, {huemetry::ILLUMINANT_A, huemetry::OBSERVER_10_DEG});
  source.thirdText = "third";
  // The raw bytes go in with memcpy and are checked with memcmp, so the check holds whatever the
  // machine's byte order; 0xFF sets the last byte.
  const unsigned char raw[8] = {1, 2, 3, 4, 5, 6, 7, 0xFF};
  std::memcpy(&source.rawValue, raw, sizeof raw);

  FormulationFormSelection copied(source);
  FormulationFormSelection assigned;
  assigned = source;
  for (const FormulationFormSelection* s : {&copied, &assigned}) {
    EXPECT_EQ("first", s->firstText);
    EXPECT_EQ(source.secondText, s->secondText);
    EXPECT_EQ("third", s->thirdText);
    EXPECT_EQ(-2.0, s->lab.a);
    EXPECT_EQ(huemetry::ILLUMINANT_A, s->lab.illuminantObserver.illuminant);
    EXPECT_EQ(0, std::memcmp(raw, &s->rawValue, 8));
  }
}

TEST(ColorFormula, StartsEmpty) {
  ColorFormula formula;
  EXPECT_EQ("", formula.product);
  EXPECT_EQ(0.0, formula.quantity);
  EXPECT_TRUE(formula.ingredients.empty());
}

// Three formulas of one name and value gather into one color in call order; each amount is
// quantity × 10, so formula 2 holds 30.
TEST(FormulatedColor, FormulasKeepCallOrderAndRefuseIndexesPastTheEnd) {
  FormulationDatabase database;
  const huemetry::ColorLab lab(40, 1.5, -7.25, {});
  for (double quantity : {1.0, 2.0, 3.0}) {
    ColorFormula formula;
    formula.product = "P";
    formula.quantity = quantity;
    formula.ingredients = {{"red", quantity * 10}};
    database.addFormulatedColor("C", lab, formula);
  }
  ASSERT_EQ(1u, database.colorCount());
  const blendstore::FormulatedColor color = database.getFormulatedColor(0);
  EXPECT_EQ("C", color.name());
  EXPECT_EQ(-7.25, color.lab().b);
  ASSERT_EQ(3u, color.formulaCount());
  EXPECT_EQ(2.0, color.formula(1).quantity);
  EXPECT_EQ(30.0, color.formula(2).ingredients.at(0).amount);
  // Index 3 is one past the three formulas. getFormulatedColor throws the same way past the end,
  // and for index 0 of an empty database.
  EXPECT_THROW(color.formula(3), std::out_of_range);
  EXPECT_THROW(database.getFormulatedColor(1), std::out_of_range);
  EXPECT_THROW(FormulationDatabase().getFormulatedColor(0), std::out_of_range);
}

TEST(BlendstoreVersion, IsTheKitVersionUnderAPlainName) {
  const huemetry::Version v = blendstore::getBlendstoreVersion();
  EXPECT_EQ(static_cast<unsigned>(KIT_VERSION_MAJOR), v.major);
  EXPECT_EQ(static_cast<unsigned>(KIT_VERSION_MINOR), v.minor);
  EXPECT_EQ(static_cast<unsigned>(KIT_VERSION_BUILD), v.build);
  EXPECT_EQ(static_cast<unsigned>(KIT_VERSION_REVISION), v.revision);

  // With RTLD_NOLOAD, dlopen returns a handle only for a library already loaded into the test.
  // dlsym then finds getBlendstoreVersion only if it is exported under that unmangled name, and
  // dlclose drops the reference that dlopen added.
  void* lib = dlopen(BLENDSTORE_FILE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(nullptr, lib) << dlerror();
  EXPECT_NE(nullptr, dlsym(lib, "getBlendstoreVersion"));
  dlclose(lib);
}
