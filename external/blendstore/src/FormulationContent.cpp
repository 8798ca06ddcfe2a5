#include "FormulationContent.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

namespace blendstore {

const char* invalidColorReason(const huemetry::ColorLab& lab) {
  if (lab.illuminantObserver.illuminant != huemetry::ILLUMINANT_D65 ||
      lab.illuminantObserver.observer != huemetry::OBSERVER_2_DEG) {
    return "the L*a*b* value is not under D65/2 degree";
  }
  if (!std::isfinite(lab.L) || !std::isfinite(lab.a) || !std::isfinite(lab.b)) {
    return "the L*a*b* value is not finite";
  }
  return nullptr;
}

const char* invalidFormulaReason(const ColorFormula& formula) {
  if (!std::isfinite(formula.quantity)) return "the quantity is not finite";
  for (const FormulaIngredient& ingredient : formula.ingredients) {
    if (!std::isfinite(ingredient.amount)) return "an ingredient amount is not finite";
  }
  return nullptr;
}

namespace detail {
namespace {

std::uint64_t bitsOf(double value) {
  // -0 and +0 compare equal, so they must hash alike.
  if (value == 0.0) value = 0.0;
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::size_t keyOf(std::string_view colorName, const huemetry::ColorLab& lab) {
  std::size_t key = std::hash<std::string_view>{}(colorName);
  for (double value : {lab.L, lab.a, lab.b}) {
    key ^=
        std::hash<std::uint64_t>{}(bitsOf(value)) + 0x9e3779b97f4a7c15ULL + (key << 6) + (key >> 2);
  }
  return key;
}

}  // namespace

ColorEntry* FormulationContent::find(std::string_view colorName, const huemetry::ColorLab& lab,
                                     std::size_t key) {
  auto [first, last] = index_.equal_range(key);
  for (auto it = first; it != last; ++it) {
    ColorEntry& color = colors[it->second];
    if (color.name == colorName && color.lab.L == lab.L && color.lab.a == lab.a &&
        color.lab.b == lab.b) {
      return &color;
    }
  }
  return nullptr;
}

void FormulationContent::append(std::size_t key, ColorEntry color) {
  colors.push_back(std::move(color));
  try {
    index_.emplace(key, colors.size() - 1);
  } catch (...) {
    colors.pop_back();
    throw;
  }
}

void FormulationContent::addFormula(std::string_view colorName, const huemetry::ColorLab& lab,
                                    ColorFormula formula) {
  std::size_t key = keyOf(colorName, lab);
  if (ColorEntry* color = find(colorName, lab, key)) {
    color->formulas.push_back(std::move(formula));
    return;
  }
  ColorEntry color{std::string(colorName), lab, {}};
  color.formulas.push_back(std::move(formula));
  append(key, std::move(color));
}

bool FormulationContent::addColor(ColorEntry color) {
  std::size_t key = keyOf(color.name, color.lab);
  if (find(color.name, color.lab, key) != nullptr) return false;
  append(key, std::move(color));
  return true;
}

}  // namespace detail
}  // namespace blendstore
