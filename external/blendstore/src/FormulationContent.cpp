#include "FormulationContent.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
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

namespace packed {

void checkTextLength(std::size_t length) {
  // Every count and length of the layout is 32 bits.
  if (length > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("a text of more than 4 GB can't be kept");
  }
}

}  // namespace packed

std::size_t packedFormulaSize(const char* at) {
  const char* end = at + packed::kLengthSize + packed::u32At(at) + packed::kNumberSize;
  const std::uint32_t count = packed::u32At(end);
  end += packed::kLengthSize;
  for (std::uint32_t i = 0; i < count; ++i) {
    end += packed::kLengthSize + packed::u32At(end) + packed::kNumberSize;
  }
  return static_cast<std::size_t>(end - at);
}

ColorFormula PackedFormula::unpack() const {
  ColorFormula formula;
  formula.product = product();
  formula.quantity = quantity();
  formula.ingredients.reserve(ingredientCount());
  forEachIngredient([&formula](std::string_view name, double amount) {
    formula.ingredients.push_back({std::string(name), amount});
  });
  return formula;
}

namespace detail {
namespace {

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

}  // namespace

namespace {

std::uint64_t slotOf(std::size_t color, std::size_t hash) {
  return static_cast<std::uint64_t>(hash >> 32) << 32 | static_cast<std::uint32_t>(color + 1);
}

}  // namespace

std::size_t FormulationContent::probe(std::string_view colorName, double L, double a, double b,
                                      std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t hashBits = static_cast<std::uint64_t>(hash >> 32) << 32;
  std::size_t slot = hash & mask;
  for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
    if ((slots_[slot] & 0xFFFFFFFF00000000ULL) != hashBits) continue;
    const ColorRecord& color = colors[(slots_[slot] & 0xFFFFFFFFU) - 1];
    if (color.hash == hash && color.L == L && color.a == a && color.b == b &&
        this->colorName(color) == colorName) {
      break;
    }
  }
  return slot;
}

std::size_t FormulationContent::find(std::string_view colorName, double L, double a, double b,
                                     std::size_t hash) const {
  if (slots_.empty()) return kNotFound;
  const std::uint64_t slot = slots_[probe(colorName, L, a, b, hash)];
  return slot == 0 ? kNotFound : (slot & 0xFFFFFFFFU) - 1;
}

bool FormulationContent::index(std::size_t color) {
  const ColorRecord& record = colors[color];
  const std::size_t slot = probe(colorName(record), record.L, record.a, record.b, record.hash);
  if (slots_[slot] != 0) return false;
  slots_[slot] = slotOf(color, record.hash);
  return true;
}

void FormulationContent::sizeIndexFor(std::size_t colorCount) {
  std::size_t size = 16;
  while (size < 2 * colorCount) size *= 2;
  slots_.assign(size, 0);
}

std::size_t FormulationContent::indexStoredColors() {
  sizeIndexFor(colors.size());
  for (std::size_t c = 0; c < colors.size(); ++c) {
    if (!index(c)) return c;
  }
  return colors.size();
}

void FormulationContent::appendFormulaTo(ColorRecord& color, std::size_t at, std::size_t end) {
  if (color.formulaCount == std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("a color can't hold more formulas");
  }
  if (color.runEnd == at && color.moreFirst == kNoFormula) {
    color.runEnd = end;
    ++color.runCount;
  } else {
    if (formulas.size() >= kNoFormula) {
      throw std::length_error("the formulation database can't hold more formulas");
    }
    const auto formula = static_cast<std::uint32_t>(formulas.size());
    formulas.push_back({at, kNoFormula});
    if (color.moreFirst == kNoFormula) {
      color.moreFirst = formula;
    } else {
      formulas[color.moreLast].next = formula;
    }
    color.moreLast = formula;
  }
  ++color.formulaCount;
}

namespace {

void appendPackedFormula(ByteStore& out, const ColorFormula& formula) {
  packed::appendText(out, formula.product);
  packed::appendNumber(out, formula.quantity);
  if (formula.ingredients.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("a formula of more than 4294967295 ingredients can't be kept");
  }
  packed::appendU32(out, static_cast<std::uint32_t>(formula.ingredients.size()));
  for (const FormulaIngredient& ingredient : formula.ingredients) {
    packed::appendText(out, ingredient.name);
    packed::appendNumber(out, ingredient.amount);
  }
}

}  // namespace

void FormulationContent::addFormula(std::string_view colorName, const huemetry::ColorLab& lab,
                                    const ColorFormula& formula) {
  const std::size_t hash = colorHash(colorName, lab.L, lab.a, lab.b);
  const std::size_t found = find(colorName, lab.L, lab.a, lab.b, hash);
  const std::size_t storeSize = store.size();
  const std::size_t colorCount = colors.size();
  try {
    if (found != kNotFound) {
      appendPackedFormula(store, formula);
      appendFormulaTo(colors[found], storeSize, store.size());
      return;
    }
    packed::appendText(store, colorName);
    const std::size_t formulaAt = store.size();
    appendPackedFormula(store, formula);
    if (2 * (colors.size() + 1) > slots_.size()) {
      colors.reserve(2 * colors.size());
      addStoredColor(storeSize, lab.L, lab.a, lab.b);
      indexStoredColors();  // grows the index; the color is not there (found nothing above)
    } else {
      addStoredColor(storeSize, lab.L, lab.a, lab.b);
      index(colors.size() - 1);
    }
    setStoredFormulas(formulaAt, store.size(), 1);
  } catch (...) {
    // Put back what was there; the index may hold the new color's slot, so rebuild it.
    store.truncate(storeSize);
    if (colors.size() != colorCount) {
      colors.resize(colorCount);
      std::fill(slots_.begin(), slots_.end(), 0);
      for (std::size_t c = 0; c < colors.size(); ++c) index(c);
    }
    throw;
  }
}

}  // namespace detail
}  // namespace blendstore
