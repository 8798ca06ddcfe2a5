// The little-endian binary form. The file's bytes become the database's store as they stand
// (FormulationContent.h), so reading is one pass that checks every field and notes where each
// color and formula lies. Every count and length is checked against the bytes that are left
// before anything is read or allocated for it, so a short or damaged file is refused with the
// offset of the first field that does not fit.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "FormulationForms.h"

namespace blendstore {

namespace {

constexpr std::uint32_t kMagic = 0x5A3B73BD;
constexpr std::uint32_t kFormatVersion = 1;

using packed::kLengthSize;
using packed::kNumberSize;

// The fewest bytes each record can take, for checking counts against what is left.
constexpr std::size_t kSmallestIngredient = kLengthSize + kNumberSize;
constexpr std::size_t kSmallestFormula = kLengthSize + kNumberSize + kLengthSize;
constexpr std::size_t kSmallestColor =
    kLengthSize + 3 * kNumberSize + kLengthSize + kSmallestFormula;

// Reads the form's fields in order, each one checked to lie inside the bytes.
class FieldReader {
 public:
  explicit FieldReader(const ByteStore& bytes) : bytes_(bytes.data()), size_(bytes.size()) {}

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
  std::size_t at_ = 0;
};

}  // namespace

detail::FormulationContent readBinaryForm(ByteStore bytes) {
  detail::FormulationContent content;
  content.store = std::move(bytes);
  FieldReader in(content.store);
  if (in.u32("the magic number") != kMagic) {
    FieldReader::fault(0, "not a formulation database file (wrong magic number)");
  }
  const std::size_t versionAt = in.offset();
  const std::uint32_t version = in.u32("the format version");
  if (version != kFormatVersion) {
    FieldReader::fault(versionAt, "format version " + std::to_string(version) +
                                      " is not one this library reads (it reads 1)");
  }
  content.name = packed::textAt(content.store.data() + in.text("the database name"));
  const std::uint32_t colorCount = in.count("the color count", kSmallestColor);
  content.colors.reserve(colorCount);
  for (std::uint32_t c = 0; c < colorCount; ++c) {
    const std::size_t nameAt = in.text("a color name");
    const double L = in.number("L*");
    const double a = in.number("a*");
    const double b = in.number("b*");
    content.addStoredColor(nameAt, L, a, b);
    const std::size_t formulasAt = in.offset();
    const std::uint32_t formulaCount = in.count("the formula count", kSmallestFormula);
    if (formulaCount == 0) FieldReader::fault(formulasAt, "a color without formulas");
    const std::size_t runAt = in.offset();
    for (std::uint32_t f = 0; f < formulaCount; ++f) {
      in.text("a product name");
      in.number("a quantity");
      const std::uint32_t ingredientCount = in.count("the ingredient count", kSmallestIngredient);
      for (std::uint32_t i = 0; i < ingredientCount; ++i) {
        in.text("an ingredient name");
        in.number("an amount");
      }
    }
    content.setStoredFormulas(runAt, in.offset(), formulaCount);
  }
  if (in.left() != 0) {
    FieldReader::fault(in.offset(), std::to_string(in.left()) + " bytes after the last color");
  }
  // Indexed once the whole file has streamed through, so that the index stays in the cache.
  const std::size_t repeated = content.indexStoredColors();
  if (repeated != content.colors.size()) {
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
