// The little-endian binary form. The file's bytes become the database's store as they stand
// (FormulationContent.h), so reading is one pass that checks every field and notes where each
// color and formula lies. Every count and length is checked against the bytes that are left
// before anything is read or allocated for it, so a short or damaged file is refused with the
// offset of the first field that does not fit.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "FormulationForms.h"

namespace blendstore {

namespace {

constexpr std::uint32_t kMagic = 0x5A3B73BD;
constexpr std::uint32_t kFormatVersion = 1;

using packed::kLengthSize;
using packed::kNumberSize;

// The fewest bytes each record can take, for checking counts against what is left. A color
// counts without a formula, which its own formula count then asks for: a color without
// formulas is refused for that, at its count, not for the colors' count.
constexpr std::size_t kSmallestIngredient = kLengthSize + kNumberSize;
constexpr std::size_t kSmallestFormula = kLengthSize + kNumberSize + kLengthSize;
constexpr std::size_t kSmallestColor = kLengthSize + 3 * kNumberSize + kLengthSize;

// Reads the form's fields in order, each one checked to lie inside the bytes.
class FieldReader {
 public:
  FieldReader(const ByteStore& bytes, std::size_t at)
      : bytes_(bytes.data()), size_(bytes.size()), at_(at) {}

  std::size_t offset() const { return at_; }
  std::size_t left() const { return size_ - at_; }

  std::uint32_t u32(const char* what) {
    need(kLengthSize, what);
    const std::uint32_t value = packed::u32At(bytes_ + at_);
    at_ += kLengthSize;
    return value;
  }

  double number(const char* what) {
    need(kNumberSize, what);
    const double value = packed::numberAt(bytes_ + at_);
    if (!std::isfinite(value)) fault(at_, std::string(what) + " is not a finite number");
    at_ += kNumberSize;
    return value;
  }

  // Steps over a text; answers where it begins.
  std::size_t text(const char* what) {
    const std::size_t at = offset();
    const std::uint32_t length = u32(what);
    if (length > left()) {
      fault(at, std::string(what) + " is " + std::to_string(length) +
                    " bytes long, more than the file holds after it");
    }
    at_ += length;
    return at;
  }

  // A count of records of at least `smallest` bytes each, which must all fit in what is left.
  std::uint32_t count(const char* what, std::size_t smallest) {
    const std::size_t at = offset();
    const std::uint32_t value = u32(what);
    if (value > left() / smallest) {
      fault(at, std::string(what) + " " + std::to_string(value) +
                    " is more than the rest of the file can hold");
    }
    return value;
  }

  [[noreturn]] static void fault(std::size_t offset, const std::string& what) {
    throw FormFault("byte offset " + std::to_string(offset), what);
  }

 private:
  void need(std::size_t size, const char* what) const {
    if (size > left()) fault(offset(), std::string("the file ends inside ") + what);
  }

  const char* bytes_;
  std::size_t size_;
  std::size_t at_;
};

// The records that make up most of a file (a text and the numbers after it, a count) are read
// by a path of their own that takes each one whole with a check or two. It refuses whatever
// the FieldReader would fault, and the record is then read again by the FieldReader, which
// names the fault. Everything passes by value, so that the position stays in a register.
struct Cursor {
  const char* at;
  const char* end;
  std::size_t left() const { return static_cast<std::size_t>(end - at); }
};

// A text and the N numbers after it; false, with `in` and `numbers` as they were, when they do
// not fit or a number is not finite. Where the next record begins hangs on one load and one
// addition, which is all that each record waits for.
template <std::size_t N>
inline bool takeTextAndNumbers(Cursor& in, double (&numbers)[N]) {
  constexpr std::size_t kFixed = kLengthSize + N * kNumberSize;
  constexpr std::uint64_t kExponent = 0x7FF0000000000000ULL;  // all ones: not finite
  if (in.left() < kFixed) return false;
  const std::uint32_t length = packed::u32At(in.at);
  if (length > in.left() - kFixed) return false;
  const char* const next = in.at + kFixed + length;
  std::uint64_t notFinite = 0;
  double read[N];
  for (std::size_t n = 0; n < N; ++n) {
    const char* number = next - (N - n) * kNumberSize;
    const std::uint64_t bits = packed::u64At(number);
    notFinite |= (bits & kExponent) == kExponent;
    std::memcpy(&read[n], &bits, sizeof bits);
  }
  if (notFinite) return false;
  for (std::size_t n = 0; n < N; ++n) numbers[n] = read[n];
  in.at = next;
  return true;
}

template <std::size_t N>
[[gnu::noinline]] Cursor readTextAndNumbers(const ByteStore& bytes, Cursor in,
                                            const char* const (&what)[N + 1],
                                            double (&numbers)[N]) {
  FieldReader reader(bytes, static_cast<std::size_t>(in.at - bytes.data()));
  reader.text(what[0]);
  for (std::size_t n = 0; n < N; ++n) numbers[n] = reader.number(what[n + 1]);
  return Cursor{bytes.data() + reader.offset(), in.end};
}

// A count of records of at least `smallest` bytes each that all fit in what is left.
inline bool takeCount(Cursor& in, std::size_t smallest, std::uint32_t& count) {
  if (in.left() < kLengthSize) return false;
  const std::uint32_t value = packed::u32At(in.at);
  if (static_cast<std::uint64_t>(value) * smallest > in.left() - kLengthSize) return false;
  count = value;
  in.at += kLengthSize;
  return true;
}

[[gnu::noinline]] Cursor readCount(const ByteStore& bytes, Cursor in, const char* what,
                                   std::size_t smallest, std::uint32_t& count) {
  FieldReader reader(bytes, static_cast<std::size_t>(in.at - bytes.data()));
  count = reader.count(what, smallest);
  return Cursor{bytes.data() + reader.offset(), in.end};
}

constexpr const char* kColorFields[] = {"a color name", "L*", "a*", "b*"};
constexpr const char* kFormulaFields[] = {"a product name", "a quantity"};
constexpr const char* kIngredientFields[] = {"an ingredient name", "an amount"};

}  // namespace

detail::FormulationContent readBinaryForm(ByteStore bytes) {
  // The store's offsets are 32 bits; a file is never that large (kLargestFile).
  if (bytes.size() > kLargestStore) throw std::length_error("a formulation file of 4 GiB or more");
  detail::FormulationContent content;
  content.store = std::move(bytes);
  const ByteStore& store = content.store;
  FieldReader head(store, 0);
  if (head.u32("the magic number") != kMagic) {
    FieldReader::fault(0, "not a formulation database file (wrong magic number)");
  }
  const std::size_t versionAt = head.offset();
  const std::uint32_t version = head.u32("the format version");
  if (version != kFormatVersion) {
    FieldReader::fault(versionAt, "format version " + std::to_string(version) +
                                      " is not one this library reads (it reads 1)");
  }
  content.name = packed::textAt(store.data() + head.text("the database name"));
  const std::uint32_t colorCount = head.count("the color count", kSmallestColor);
  // Each color is indexed as it is read, in the shadow of the reading, which waits on every
  // record's length before it can go on. A repeated color is told only once the whole file has
  // been read, so that a damaged file is refused for its first fault whatever it repeats.
  content.sizeIndexFor(colorCount);
  std::size_t repeated = colorCount;

  const char* const data = store.data();
  Cursor in{data + head.offset(), data + store.size()};
  for (std::uint32_t c = 0; c < colorCount; ++c) {
    const std::size_t nameAt = static_cast<std::size_t>(in.at - data);
    double lab[3];
    if (!takeTextAndNumbers(in, lab)) in = readTextAndNumbers(store, in, kColorFields, lab);
    const std::size_t hash = content.addStoredColor(nameAt, lab[0], lab[1], lab[2]);
    if (!content.index(c, hash) && repeated == colorCount) repeated = c;
    const std::size_t formulasAt = static_cast<std::size_t>(in.at - data);
    std::uint32_t formulaCount;
    if (!takeCount(in, kSmallestFormula, formulaCount)) {
      in = readCount(store, in, "the formula count", kSmallestFormula, formulaCount);
    }
    if (formulaCount == 0) FieldReader::fault(formulasAt, "a color without formulas");
    const std::size_t runAt = static_cast<std::size_t>(in.at - data);
    for (std::uint32_t f = 0; f < formulaCount; ++f) {
      double quantity[1];
      if (!takeTextAndNumbers(in, quantity)) {
        in = readTextAndNumbers(store, in, kFormulaFields, quantity);
      }
      std::uint32_t ingredientCount;
      if (!takeCount(in, kSmallestIngredient, ingredientCount)) {
        in = readCount(store, in, "the ingredient count", kSmallestIngredient, ingredientCount);
      }
      for (std::uint32_t i = 0; i < ingredientCount; ++i) {
        double amount[1];
        if (!takeTextAndNumbers(in, amount)) {
          in = readTextAndNumbers(store, in, kIngredientFields, amount);
        }
      }
    }
    content.setStoredFormulas(runAt, static_cast<std::size_t>(in.at - data), formulaCount);
  }
  if (in.left() != 0) {
    FieldReader::fault(static_cast<std::size_t>(in.at - data),
                       std::to_string(in.left()) + " bytes after the last color");
  }
  if (repeated != colorCount) {
    FieldReader::fault(content.colors[repeated].nameAt,
                       "a second color of the same name and L*a*b* value");
  }
  return content;
}

std::string writeBinaryForm(const detail::FormulationContent& content) {
  if (content.colors.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("too many colors for the binary form");
  }
  std::size_t size = 2 * kLengthSize + kLengthSize + content.name.size() + kLengthSize;
  for (const ColorRecord& color : content.colors) {
    size += kLengthSize + content.colorName(color).size() + 3 * kNumberSize + kLengthSize;
    content.forEachFormula(
        color, [&size](PackedFormula, std::size_t formulaSize) { size += formulaSize; });
  }

  if (size > kLargestFile) throw FormTooLarge();
  std::string bytes;
  bytes.reserve(size);
  packed::appendU32(bytes, kMagic);
  packed::appendU32(bytes, kFormatVersion);
  packed::appendText(bytes, content.name);
  packed::appendU32(bytes, static_cast<std::uint32_t>(content.colors.size()));
  for (const ColorRecord& color : content.colors) {
    packed::appendText(bytes, content.colorName(color));
    packed::appendNumber(bytes, color.L);
    packed::appendNumber(bytes, color.a);
    packed::appendNumber(bytes, color.b);
    packed::appendU32(bytes, color.formulaCount);
    // A formula's packed bytes are its bytes in the file.
    if (color.moreFirst == kNoFormula) {
      bytes.append(content.store.data() + color.runAt, color.runEnd - color.runAt);
      continue;
    }
    content.forEachFormula(color, [&](PackedFormula formula, std::size_t formulaSize) {
      bytes.append(formula.bytes(), formulaSize);
    });
  }
  return bytes;
}

}  // namespace blendstore
