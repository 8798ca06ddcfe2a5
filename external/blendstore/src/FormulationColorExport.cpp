// The export of a formulation database's colors to a Swatchbank color database.

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "FormulationFiles.h"
#include "swatchbank/ColorDatabaseFactory.h"
#include "swatchbank/ColorDatabaseItem.h"

namespace blendstore {

namespace {

// The most items a color database holds: its own save refuses more.
constexpr std::size_t kMostItems = 32767;
constexpr std::size_t kItemNameLength = sizeof(swatchbank::ColorDatabaseItem::name) - 1;
constexpr std::size_t kItemTextLength = sizeof(swatchbank::ColorDatabaseItem::text) - 1;

void checkItemName(std::string_view name) {
  if (name.size() > kItemNameLength) {
    throw std::invalid_argument(
        "Color \"" + std::string(name) + "\" can't become a color database item: " +
        "its name is longer than " + std::to_string(kItemNameLength) + " characters");
  }
  if (name.find('\0') != std::string::npos) {
    throw std::invalid_argument("Color \"" + std::string(name) +
                                "\" can't become a color database item: its name holds a zero");
  }
}

// At most `limit` bytes of `text`, never ending inside a UTF-8 sequence or at a zero.
std::size_t keptLength(const std::string& text, std::size_t limit) {
  std::size_t length = std::min(text.find('\0'), std::min(text.size(), limit));
  if (length < text.size()) {
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  return length;
}

struct DatabaseEnder {
  void operator()(swatchbank::ColorDatabaseInterface* database) const { database->destroy(); }
};

}  // namespace

swatchbank::ColorDatabaseInterface* makeColorDatabase(const detail::FormulationContent& content) {
  if (content.colors.size() > kMostItems) {
    throw std::length_error("The formulation database has " +
                            std::to_string(content.colors.size()) + " colors, more than the " +
                            std::to_string(kMostItems) + " a color database holds");
  }
  for (const ColorRecord& color : content.colors) checkItemName(content.colorName(color));

  std::unique_ptr<swatchbank::ColorDatabaseInterface, DatabaseEnder> database(
      swatchbank::createColorDatabase());
  for (const ColorRecord& color : content.colors) {
    swatchbank::ColorDatabaseItem item;
    const std::string_view name = content.colorName(color);
    std::memcpy(item.name, name.data(), name.size());
    std::memcpy(item.text, content.name.data(), keptLength(content.name, kItemTextLength));
    // The formulation keeps one L*a*b* value, under D65/2 degree. Each pair's slot holds that
    // value read against the pair's own white, as a sample of that lightness and chroma would
    // look to an eye adapted to that light (a von Kries adaptation in XYZ).
    for (int illuminant = huemetry::ILLUMINANT_A; illuminant <= huemetry::ILLUMINANT_F11;
         ++illuminant) {
      for (int observer = huemetry::OBSERVER_2_DEG; observer <= huemetry::OBSERVER_10_DEG;
           ++observer) {
        const huemetry::ColorIlluminantObserver pair(
            static_cast<huemetry::IlluminantType>(illuminant),
            static_cast<huemetry::ObserverType>(observer));
        const huemetry::ColorLab lab(color.L, color.a, color.b, pair);
        item.colorSpaces.setColorSpace(lab.toXYZ(), pair);
      }
    }
    database->addItem(item);
  }
  return database.release();
}

}  // namespace blendstore
