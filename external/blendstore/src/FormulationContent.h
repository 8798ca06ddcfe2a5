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
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ByteStore.h"
#include "PagedList.h"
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

// A number of the store, little-endian wherever it lies: one load, swapped on a big-endian
// host.
template <typename Number>
inline Number littleEndianAt(const char* at) {
  Number value;
  std::memcpy(&value, at, sizeof value);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  if constexpr (sizeof value == 4) {
    value = __builtin_bswap32(value);
  } else {
    value = __builtin_bswap64(value);
  }
#endif
  return value;
}

inline std::uint32_t u32At(const char* at) { return littleEndianAt<std::uint32_t>(at); }
inline std::uint64_t u64At(const char* at) { return littleEndianAt<std::uint64_t>(at); }

inline double numberAt(const char* at) {
  const std::uint64_t bits = u64At(at);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline std::string_view textAt(const char* at) {
  return std::string_view(at + kLengthSize, u32At(at));
}

// Writes over a count already in the store.
inline void putU32At(char* at, std::uint32_t value) {
  krx_platform::LittleEndianWriter(reinterpret_cast<unsigned char*>(at)).u32(value);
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

// Where the store's bytes lie: 32-bit offsets keep a color's record small, which is most of
// what a loaded text file costs for each color. A store holds at most kLargestStore bytes;
// no file can make it that large (FormulationForms.h).
constexpr std::size_t kLargestStore = std::numeric_limits<std::uint32_t>::max();

struct ColorRecord {
  std::uint32_t nameAt;  // where the name's text lies in the store
  // The color's first formulas lie one after another in the store from runAt to runEnd (as
  // they do in a binary file, and as consecutive additions put them); any later one that
  // could not join the run is in the list that begins at moreFirst.
  std::uint32_t runAt;
  std::uint32_t runEnd;
  std::uint32_t formulaCount;  // at least 1 once the color is complete
  std::uint32_t moreFirst;
  std::uint32_t moreLast;
  double L, a, b;  // under D65/2 degree
};
static_assert(sizeof(ColorRecord) == 48, "a color's record stays small");

// A formula of a color that lies outside the color's run.
struct FormulaRecord {
  std::uint32_t at;    // where the formula lies in the store
  std::uint32_t next;  // the color's next such formula, or kNoFormula
};

constexpr std::uint32_t kNoFormula = 0xFFFFFFFF;

namespace detail {

inline std::uint64_t wordAt(const char* at, std::size_t size) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, size);
  return word;
}

inline std::uint64_t bitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Keys drawn once for the process. The index's hash of a color hangs on them, so that no file
// can be made whose colors all fall on one place of the index: with a hash that anyone can
// compute, a file of colors that share it makes loading take time that grows with the square
// of its colors.
struct ColorHashKeys {
  std::uint64_t L, a, b, name;
};
extern const ColorHashKeys kColorHashKeys;

// The two halves of the 128-bit product folded into one: each of its bits hangs on every bit
// of both factors, through the carries.
inline std::uint64_t foldedProduct(std::uint64_t x, std::uint64_t y) {
  __extension__ using Wide = unsigned __int128;
  const Wide product = static_cast<Wide>(x) * y;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// The hash of a color's name and value for the index, which takes both its low bits and its
// high 32 bits. Each coordinate and the name's length, each mixed with a key, are spread by
// folded products, two side by side rather than one after another; a longer name's first
// bytes go in a word at a time, and its last eight bytes (read as two overlapping halves, so
// that nothing beyond the name is read) last, each through a folded product with a key; the
// finishing mix of splitmix64 then makes every bit depend on every input bit. Short and
// inline: a file's colors are hashed as they are read.
inline std::size_t colorHash(std::string_view colorName, double L, double a, double b) {
  const ColorHashKeys& keys = kColorHashKeys;
  // -0 and +0 compare equal, so they must hash alike; adding +0 makes -0 into +0.
  std::uint64_t hash = foldedProduct(bitsOf(L + 0.0) ^ keys.L, bitsOf(a + 0.0) ^ keys.a) ^
                       foldedProduct(bitsOf(b + 0.0) ^ keys.b, colorName.size() ^ keys.name);
  const char* at = colorName.data();
  std::size_t left = colorName.size();
  for (; left > 8; at += 8, left -= 8) {
    hash = foldedProduct(hash ^ wordAt(at, 8), keys.name ^ 0x27D4EB2F165667C5ULL);
  }
  std::uint64_t last = 0;
  if (left >= 4) {
    last = wordAt(at, 4) | wordAt(at + left - 4, 4) << 32;
  } else if (left > 0) {
    last = wordAt(at, 1) | wordAt(at + left / 2, 1) << 8 | wordAt(at + left - 1, 1) << 16;
  }
  hash = foldedProduct(hash ^ last, keys.name ^ 0xD6E8FEB86659FD93ULL);
  hash ^= hash >> 30;
  hash *= 0xBF58476D1CE4E5B9ULL;
  hash ^= hash >> 27;
  hash *= 0x94D049BB133111EBULL;
  return static_cast<std::size_t>(hash ^ hash >> 31);
}

struct FormulationContent {
  std::string name;
  ByteStore store;
  PagedList<ColorRecord> colors;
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
    for (std::size_t at = color.runAt; at < color.runEnd;) {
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
  // making the color at the end when there is none. The caller has checked both. On failure
  // the content is as it was.
  void addFormula(std::string_view colorName, const huemetry::ColorLab& lab,
                  const ColorFormula& formula);

  // A formula added piece by piece, as a text file is read: beginFormula() finds the color (and
  // puts a new one's name in the store), the caller appends the packed formula to the store,
  // and endFormula() gives it to its color. A failure between the two, or in endFormula() with
  // `keepOnFailure` false, leaves a content fit only to be dropped.
  struct FormulaStart {
    std::size_t color;   // its position, or colors.size() for a new color
    std::size_t hash;    // of the name and value
    std::size_t nameAt;  // a new color's name in the store
    std::size_t at;      // where the formula begins in the store
    double L, a, b;
  };
  FormulaStart beginFormula(std::string_view colorName, double L, double a, double b);
  void endFormula(const FormulaStart& start, bool keepOnFailure);

  // For a reader that has put the packed bytes in the store itself: a new color whose name's
  // text lies at `nameAt`, then where its `formulaCount` formulas lie, one after another. It
  // answers the color's hash, with which the reader indexes it (index()), once sizeIndexFor()
  // has made room.
  std::size_t addStoredColor(std::size_t nameAt, double L, double a, double b) {
    if (colors.size() >= std::numeric_limits<std::uint32_t>::max() - 1) {
      throw std::length_error("a formulation database holds fewer than 4294967294 colors");
    }
    // Filled in place: a record built aside and copied in costs more than the rest of the call.
    ColorRecord& color = colors.emplace_back();
    color.nameAt = static_cast<std::uint32_t>(nameAt);
    color.L = L;
    color.a = a;
    color.b = b;
    color.moreFirst = kNoFormula;
    color.moreLast = kNoFormula;
    return colorHash(packed::textAt(store.data() + nameAt), L, a, b);
  }
  void setStoredFormulas(std::size_t formulasAt, std::size_t formulasEnd,
                         std::uint32_t formulaCount) {
    ColorRecord& color = colors.back();
    color.runAt = static_cast<std::uint32_t>(formulasAt);
    color.runEnd = static_cast<std::uint32_t>(formulasEnd);
    color.formulaCount = formulaCount;
  }
  // An empty index with room for `colorCount` colors.
  void sizeIndexFor(std::size_t colorCount);
  // Puts the color, whose hash is `hash`, in the index; false, leaving the index as it was,
  // when a color of the same name and value is there.
  bool index(std::size_t color, std::size_t hash);

 private:
  // The slot of the color of that name and value, or the free slot where the search ends.
  std::size_t probe(std::string_view colorName, double L, double a, double b,
                    std::size_t hash) const;
  std::size_t find(std::string_view colorName, double L, double a, double b,
                   std::size_t hash) const;
  // Makes room in the index for one more color when it is three quarters full, indexing
  // every color anew. With `keepOnFailure` the old index stays until the new one is made;
  // without, it goes first, so that the two are never held at once.
  void growIndexForOneMore(bool keepOnFailure);
  void appendFormulaTo(ColorRecord& color, std::size_t at, std::size_t end);

  // Open addressing: each used slot holds the color's position + 1 in its low 32 bits and the
  // high 32 bits of its hash in its high ones, so most mismatches are told without reading
  // the color; a free slot is 0.
  std::vector<std::uint64_t> slots_;
};

}  // namespace detail
}  // namespace blendstore
