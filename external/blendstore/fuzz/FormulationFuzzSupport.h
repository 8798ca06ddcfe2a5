#pragma once
// What both fuzz programs check: any bytes loaded as a formulation database end in a loaded
// database or a refusal (std::runtime_error), never in a crash, a leak or undefined behaviour;
// a database that loads saves in both forms and each reloads equal to it.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "blendstore/Blendstore.h"
#include "krx_testing/TemporaryFolder.h"

namespace fuzzing {

inline void check(bool condition) {
  if (!condition) __builtin_trap();
}

inline bool sameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

inline void checkSame(const blendstore::FormulationDatabase& a,
                      const blendstore::FormulationDatabase& b) {
  check(a.name() == b.name());
  check(a.colorCount() == b.colorCount());
  for (unsigned c = 0; c < a.colorCount(); ++c) {
    const blendstore::FormulatedColor x = a.getFormulatedColor(c);
    const blendstore::FormulatedColor y = b.getFormulatedColor(c);
    check(x.name() == y.name() && sameBits(x.lab().L, y.lab().L) &&
          sameBits(x.lab().a, y.lab().a) && sameBits(x.lab().b, y.lab().b));
    check(x.formulaCount() == y.formulaCount() && x.formulaCount() > 0);
    for (unsigned f = 0; f < x.formulaCount(); ++f) {
      const blendstore::ColorFormula p = x.formula(f);
      const blendstore::ColorFormula q = y.formula(f);
      check(p.product == q.product && sameBits(p.quantity, q.quantity));
      check(p.ingredients.size() == q.ingredients.size());
      for (std::size_t i = 0; i < p.ingredients.size(); ++i) {
        check(p.ingredients[i].name == q.ingredients[i].name &&
              sameBits(p.ingredients[i].amount, q.ingredients[i].amount));
      }
    }
  }
}

inline void loadAndCheck(const std::uint8_t* data, std::size_t size, const char* inputName) {
  static const krx_testing::TemporaryFolder folder;
  const std::string input = folder.file(inputName);
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  blendstore::FormulationDatabase database;
  try {
    database.loadFromFile(input);
  } catch (const std::runtime_error&) {
    check(database.colorCount() == 0 && database.name().empty());
    return;
  }
  for (const char* again : {"again.csv", "again.bin"}) {
    database.saveToFile(folder.file(again));
    blendstore::FormulationDatabase reloaded;
    reloaded.loadFromFile(folder.file(again));
    checkSame(database, reloaded);
  }
}

}  // namespace fuzzing
