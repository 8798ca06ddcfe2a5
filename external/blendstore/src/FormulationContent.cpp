/*
 * Checks colors and formulas before they are kept, measures and unpacks packed formulas, and keeps
 * the content's color index and each color's formulas. Colors are found through an open-addressing
 * table of 64-bit slots, addressed by colorHash under keys drawn once per process; probe is the
 * one search that find and index share. A formula is added in three steps: beginFormula finds its
 * color and stores a new color's name, the packed bytes are appended, and endFormula joins the
 * formula to its color or makes the color. addFormula runs these steps in order and cuts the store
 * back on failure.
 */
#include "FormulationContent.h"

#include <sys/random.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

namespace blendstore {

// The pair is checked before finiteness, so a non-finite value under another pair is refused for
// its pair.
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

// Walks the layout without checks, so `at` must begin a formula already in the store. For product
// "ab" with one ingredient "x": 4+2+8, then 4 for the count, then 4+1+8, which is 31 bytes.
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

// Each call advances the shared state, so the four keys drawn from one seed differ.
std::uint64_t splitMix64(std::uint64_t& state) {
  std::uint64_t z = state += 0x9E3779B97F4A7C15ULL;
  z = (z ^ z >> 30) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ z >> 27) * 0x94D049BB133111EBULL;
  return z ^ z >> 31;
}

// From the kernel's random source; should it fail, from the clock and where this process's
// stack and code lie, which no file can foresee either.
ColorHashKeys drawColorHashKeys() {
  std::uint64_t seed = 0;
  // With GRND_NONBLOCK the call fails rather than waits; a short read also takes the fallback.
  if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
    seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           reinterpret_cast<std::uintptr_t>(&seed) ^
           reinterpret_cast<std::uintptr_t>(&drawColorHashKeys);
  }
  ColorHashKeys keys{};
  keys.L = splitMix64(seed);
  keys.a = splitMix64(seed);
  keys.b = splitMix64(seed);
  keys.name = splitMix64(seed);
  return keys;
}

}  // namespace

// Drawn once at static initialization, so hashes, and where colors land in the index, differ from
// process to process.
const ColorHashKeys kColorHashKeys = drawColorHashKeys();

namespace {

// Position + 1 keeps a used slot nonzero even for color 0: color 0 whose hash has high half 5
// gives (5 << 32) | 1.
std::uint64_t slotOf(std::size_t color, std::size_t hash) {
  return static_cast<std::uint64_t>(hash >> 32) << 32 | static_cast<std::uint32_t>(color + 1);
}

}  // namespace

std::size_t FormulationContent::probe(std::string_view colorName, double L, double a, double b,
                                      std::size_t hash) const {
  // The mask works because slotCountFor gives powers of two. The loop ends because the index is
  // never more than three quarters full, so a free slot always lies ahead.
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t hashBits = static_cast<std::uint64_t>(hash >> 32) << 32;
  std::size_t slot = hash & mask;
  for (; slots_[slot] != 0; slot = (slot + 1) & mask) {
    // Doubles compare with ==, so -0 and +0 are one value, which colorHash hashes alike.
    if ((slots_[slot] & 0xFFFFFFFF00000000ULL) != hashBits) continue;
    const ColorRecord& color = colors[(slots_[slot] & 0xFFFFFFFFU) - 1];
    if (color.L == L && color.a == a && color.b == b && this->colorName(color) == colorName) {
      break;
    }
  }
  return slot;
}

std::size_t FormulationContent::find(std::string_view colorName, double L, double a, double b,
                                     std::size_t hash) const {
  // With no table yet, before sizeIndexFor or the first growth, nothing can be found.
  if (slots_.empty()) return kNotFound;
  const std::uint64_t slot = slots_[probe(colorName, L, a, b, hash)];
  return slot == 0 ? kNotFound : (slot & 0xFFFFFFFFU) - 1;
}

bool FormulationContent::index(std::size_t color, std::size_t hash) {
  const ColorRecord& record = colors[color];
  const std::size_t slot = probe(colorName(record), record.L, record.a, record.b, hash);
  // The probe stopped on an equal color, not a free slot: a repeat, left for the caller to report.
  if (slots_[slot] != 0) return false;
  slots_[slot] = slotOf(color, hash);
  return true;
}

namespace {

// Room for `colorCount` colors with the index at most half full.
std::size_t slotCountFor(std::size_t colorCount) {
  // 10 colors need 20 slots, so 16 doubles to 32.
  std::size_t size = 16;
  while (size < 2 * colorCount) size *= 2;
  return size;
}

}  // namespace

void FormulationContent::sizeIndexFor(std::size_t colorCount) {
  slots_.assign(slotCountFor(colorCount), 0);
}

void FormulationContent::growIndexForOneMore(bool keepOnFailure) {
  const std::size_t count = colors.size() + 1;
  // With 16 slots the 12th color still fits (48 <= 48) and the 13th grows the index to 32. An
  // empty index grows on its first color.
  if (4 * count <= 3 * slots_.size()) return;
  std::vector<std::uint64_t> grown;
  // Freeing first means a failed allocation leaves slots_ empty.
  if (!keepOnFailure) std::vector<std::uint64_t>().swap(slots_);
  grown.assign(slotCountFor(count), 0);
  slots_.swap(grown);
  for (std::size_t c = 0; c < colors.size(); ++c) {
    const ColorRecord& color = colors[c];
    // Slots keep only half of each hash, so every hash is computed again.
    index(c, colorHash(colorName(color), color.L, color.a, color.b));
  }
}

void FormulationContent::appendFormulaTo(ColorRecord& color, std::size_t at, std::size_t end) {
  // Both limits are checked before anything changes, so a refused formula leaves the color
  // untouched.
  if (color.formulaCount == std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("a color can't hold more formulas");
  }
  // A formula beginning where the run ends extends the run. Once one formula is in the list, later
  // ones go there too, keeping the order that forEachFormula visits: the run, then the list.
  if (color.runEnd == at && color.moreFirst == kNoFormula) {
    color.runEnd = static_cast<std::uint32_t>(end);
  } else {
    // Stopping below kNoFormula keeps every list position distinct from the end mark.
    if (formulas.size() >= kNoFormula) {
      throw std::length_error("the formulation database can't hold more formulas");
    }
    const auto formula = static_cast<std::uint32_t>(formulas.size());
    formulas.push_back({static_cast<std::uint32_t>(at), kNoFormula});
    if (color.moreFirst == kNoFormula) {
      color.moreFirst = formula;
    } else {
      formulas[color.moreLast].next = formula;
    }
    color.moreLast = formula;
  }
  ++color.formulaCount;
}

FormulationContent::FormulaStart FormulationContent::beginFormula(std::string_view colorName,
                                                                  double L, double a, double b) {
  FormulaStart start{};
  start.hash = colorHash(colorName, L, a, b);
  start.L = L;
  start.a = a;
  start.b = b;
  const std::size_t found = find(colorName, L, a, b, start.hash);
  start.color = found == kNotFound ? colors.size() : found;
  // A new color's name goes just before its formula. For a known color nameAt goes unused.
  start.nameAt = store.size();
  if (found == kNotFound) packed::appendText(store, colorName);
  start.at = store.size();
  return start;
}

void FormulationContent::endFormula(const FormulaStart& start, bool keepOnFailure) {
  // Checked before anything is recorded, since 32-bit record offsets could not reach past this.
  if (store.size() > kLargestStore) {
    throw std::length_error(
        "a formulation database holds at most 4 GiB of names and formulas in memory");
  }
  if (start.color < colors.size()) {
    appendFormulaTo(colors[start.color], start.at, store.size());
    return;
  }
  // A failure once the index has grown leaves it larger, and the colors as they were.
  growIndexForOneMore(keepOnFailure);
  const std::size_t color = colors.size();
  addStoredColor(start.nameAt, start.L, start.a, start.b);
  index(color, start.hash);  // a new color: the index can't hold it already
  setStoredFormulas(start.at, store.size(), 1);
}

namespace {

void appendPackedFormula(ByteStore& out, const ColorFormula& formula) {
  packed::appendText(out, formula.product);
  packed::appendNumber(out, formula.quantity);
  // Checked after the product and quantity are already appended; addFormula's truncation removes
  // them.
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
  const std::size_t storeSize = store.size();
  // endFormula keeps the index on failure and checks before touching colors or formulas. So
  // cutting the store back removes the new name and any partial formula, and nothing else needs
  // undoing.
  try {
    const FormulaStart start = beginFormula(colorName, lab.L, lab.a, lab.b);
    appendPackedFormula(store, formula);
    endFormula(start, true);
  } catch (...) {
    store.truncate(storeSize);
    throw;
  }
}

}  // namespace detail
}  // namespace blendstore
