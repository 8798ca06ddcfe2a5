#pragma once
// What a formulation database holds. Every color name and every formula lies packed in one
// byte store, in the binary form's own layout (external/blendstore/FileFormats.md): a text is
// its 32-bit length and its bytes, a number 8 little-endian bytes, a formula its product,
// quantity, ingredient count and ingredients. A binary file read from disk becomes the store
// as it stands, so loading one is a single pass that checks and indexes it. The file readers
// build a content of their own that the database swaps in whole, so a failed load changes
// nothing.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ByteStore.h"
#include "blendstore/ColorFormula.h"
#include "blendstore/FormulationDatabase.h"
#include "huemetry/ColorLab.h"
#include "platform/LittleEndian.h"

namespace blendstore {

// Why a color or formula can't be kept, or nullptr when it can: its L*a*b* value must be
// finite and under D65/2 degree, its quantity and amounts finite (else they could not be
// written and read back).
const char* invalidColorReason(const huemetry::ColorLab& lab);
const char* invalidFormulaReason(const ColorFormula& formula);

namespace packed {

constexpr std::size_t kLengthSize = 4;
constexpr std::size_t kNumberSize = 8;

inline std::uint32_t u32At(const char* at) {
  return krx_platform::LittleEndianReader(reinterpret_cast<const unsigned char*>(at)).u32();
}

inline double numberAt(const char* at) {
  const std::uint64_t bits = u32At(at) | static_cast<std::uint64_t>(u32At(at + 4)) << 32;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline std::string_view textAt(const char* at) {
  return std::string_view(at + kLengthSize, u32At(at));
}

// Append to a std::string or a ByteStore.
template <typename Out>
void appendU32(Out& out, std::uint32_t value) {
  unsigned char bytes[4];
  krx_platform::LittleEndianWriter(bytes).u32(value);
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

template <typename Out>
void appendNumber(Out& out, double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  appendU32(out, static_cast<std::uint32_t>(bits));
  appendU32(out, static_cast<std::uint32_t>(bits >> 32));
}

// Throws std::length_error for a text longer than the 32-bit length can say.
void checkTextLength(std::size_t length);

template <typename Out>
void appendText(Out& out, std::string_view text) {
  checkTextLength(text.size());
  appendU32(out, static_cast<std::uint32_t>(text.size()));
  out.append(text.data(), text.size());
}

}  // namespace packed

// A formula where it lies in the store. Reading needs no checks: the store holds only bytes
// that were checked when loaded or written by the library itself.
class PackedFormula {
 public:
  explicit PackedFormula(const char* at) : at_(at) {}

  const char* bytes() const { return at_; }
  std::string_view product() const { return packed::textAt(at_); }
  double quantity() const { return packed::numberAt(afterProduct()); }
  std::uint32_t ingredientCount() const {
    return packed::u32At(afterProduct() + packed::kNumberSize);
  }
  // visit(std::string_view name, double amount) for each ingredient, in order.
  template <typename Visit>
  void forEachIngredient(Visit&& visit) const {
    const std::uint32_t count = ingredientCount();
    const char* at = afterProduct() + packed::kNumberSize + packed::kLengthSize;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::string_view name = packed::textAt(at);
      at += packed::kLengthSize + name.size();
      visit(name, packed::numberAt(at));
      at += packed::kNumberSize;
    }
  }
  ColorFormula unpack() const;

 private:
  const char* afterProduct() const { return at_ + packed::kLengthSize + packed::u32At(at_); }
  const char* at_;
};

// A formula's packed bytes, from `at`.
std::size_t packedFormulaSize(const char* at);

struct ColorRecord {
  std::size_t nameAt;  // where the name's text lies in the store
  double L, a, b;      // under D65/2 degree
  std::size_t hash;    // of name and value, for the index
  // The color's first formulas lie one after another in the store from runAt to runEnd (as
  // they do in a binary file, and as consecutive additions put them); any later one that
  // could not join the run is in the list that begins at moreFirst.
  std::size_t runAt;
  std::size_t runEnd;
  std::uint32_t runCount;
  std::uint32_t moreFirst;
  std::uint32_t moreLast;
  std::uint32_t formulaCount;  // at least 1 once the color is complete
};

// A formula of a color that lies outside the color's run.
struct FormulaRecord {
  std::size_t at;      // where the formula lies in the store
  std::uint32_t next;  // the color's next such formula, or kNoFormula
};

constexpr std::uint32_t kNoFormula = 0xFFFFFFFF;

namespace detail {

struct FormulationContent {
  std::string name;
  ByteStore store;
  std::vector<ColorRecord> colors;
  std::vector<FormulaRecord> formulas;

  std::string_view colorName(const ColorRecord& color) const {
    return packed::textAt(store.data() + color.nameAt);
  }
  static huemetry::ColorLab colorLab(const ColorRecord& color) {
    return huemetry::ColorLab(color.L, color.a, color.b, huemetry::ColorIlluminantObserver());
  }
  // visit(PackedFormula, std::size_t size) for each formula of the color, in order.
  template <typename Visit>
  void forEachFormula(const ColorRecord& color, Visit&& visit) const {
    std::size_t at = color.runAt;
    for (std::uint32_t f = 0; f < color.runCount; ++f) {
      const std::size_t size = packedFormulaSize(store.data() + at);
      visit(PackedFormula(store.data() + at), size);
      at += size;
    }
    for (std::uint32_t f = color.moreFirst; f != kNoFormula; f = formulas[f].next) {
      const char* formula = store.data() + formulas[f].at;
      visit(PackedFormula(formula), packedFormulaSize(formula));
    }
  }

  // Packs the formula and adds it to the color of that name and value (compared with ==),
  // making the color at the end when there is none. The caller has checked both.
  void addFormula(std::string_view colorName, const huemetry::ColorLab& lab,
                  const ColorFormula& formula);

  // For a reader that has put the packed bytes in the store itself: a new color whose name's
  // text lies at `nameAt`, then where its `formulaCount` formulas lie, one after another.
  // Such colors are indexed all at once, at the end, by indexStoredColors.
  void addStoredColor(std::size_t nameAt, double L, double a, double b);
  void setStoredFormulas(std::size_t formulasAt, std::size_t formulasEnd,
                         std::uint32_t formulaCount);
  // Indexes every color; answers the position of the first that repeats the name and value
  // of an earlier one, or colors.size() when none does.
  std::size_t indexStoredColors();

 private:
  std::size_t find(std::string_view colorName, double L, double a, double b,
                   std::size_t hash) const;
  void index(std::size_t color);
  void appendFormulaTo(ColorRecord& color, std::size_t at, std::size_t end);

  // Open addressing: each used slot holds the color's position + 1 in its low 32 bits and the
  // high 32 bits of its hash in its high ones, so most mismatches are told without reading
  // the color; a free slot is 0.
  std::vector<std::uint64_t> slots_;
};

}  // namespace detail
}  // namespace blendstore
