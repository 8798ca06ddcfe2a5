// The export of a formulation database's colors to a Swatchbank color database.

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "FormulationFiles.h"
#include "FormulationForms.h"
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

// Whether a coordinate fits the color database file, which keeps each one as its thousandths
// cut toward zero in a signed 32-bit field: the thousandfold value, in double arithmetic as
// the file's writer computes it, must lie strictly between -2^31 - 1 and 2^31. NaN does not.
bool fitsColorDatabaseFile(double coordinate) {
  const double thousandths = coordinate * 1000.0;
  return thousandths > -2147483649.0 && thousandths < 2147483648.0;
}

// The color's L*a*b* value read against the white of each of the 16 pairs, as its item holds
// it. The formulation keeps one L*a*b* value, under D65/2 degree; each pair's slot holds that
// value read against the pair's own white, as a sample of that lightness and chroma would look
// to an eye adapted to that light (a von Kries adaptation in XYZ). A coordinate that the color
// database file can't hold is refused here, naming the color, its value, the pair and the
// coordinate, so that the export fails before anything is made rather than in the file's save.
swatchbank::DatabaseItemColorSpaces exportedColors(std::string_view name,
                                                   const ColorRecord& color) {
  swatchbank::DatabaseItemColorSpaces colors;
  for (int illuminant = huemetry::ILLUMINANT_A; illuminant <= huemetry::ILLUMINANT_F11;
       ++illuminant) {
    for (int observer = huemetry::OBSERVER_2_DEG; observer <= huemetry::OBSERVER_10_DEG;
         ++observer) {
      const huemetry::ColorIlluminantObserver pair(
          static_cast<huemetry::IlluminantType>(illuminant),
          static_cast<huemetry::ObserverType>(observer));
      const huemetry::ColorXYZ xyz = huemetry::ColorLab(color.L, color.a, color.b, pair).toXYZ();
      const struct {
        const char* name;
        double value;
      } coordinates[] = {{"X", xyz.X}, {"Y", xyz.Y}, {"Z", xyz.Z}};
      for (const auto& coordinate : coordinates) {
        if (fitsColorDatabaseFile(coordinate.value)) continue;
        throw std::invalid_argument(
            "Color \"" + std::string(name) + "\" (L* " + shortestText(color.L) + ", a* " +
            shortestText(color.a) + ", b* " + shortestText(color.b) +
            ") can't become a color database item: under " + pair.getIlluminantName() + "/" +
            pair.getObserverName() + " its " + coordinate.name + " is " +
            shortestText(coordinate.value) +
            ", which a color database file can't hold (thousandths in 32 bits)");
      }
      colors.setColorSpace(xyz, pair);
    }
  }
  return colors;
}

struct DatabaseEnder {
  void operator()(swatchbank::ColorDatabaseInterface* database) const { database->destroy(); }
};

}  // namespace

// Every color is converted and checked in one pass before the color database is made: a
// refused color leaves nothing behind. The converted values wait meanwhile, 512 bytes a color
// (16 MiB for the most colors a color database holds); the database then takes its own copy
// of each item, which its interface offers no way to hand over.
swatchbank::ColorDatabaseInterface* makeColorDatabase(const detail::FormulationContent& content) {
  if (content.colors.size() > kMostItems) {
    throw std::length_error("The formulation database has " +
                            std::to_string(content.colors.size()) + " colors, more than the " +
                            std::to_string(kMostItems) + " a color database holds");
  }
  std::vector<swatchbank::DatabaseItemColorSpaces> converted;
  converted.reserve(content.colors.size());
  for (const ColorRecord& color : content.colors) {
    const std::string_view name = content.colorName(color);
    checkItemName(name);
    converted.push_back(exportedColors(name, color));
  }

  std::unique_ptr<swatchbank::ColorDatabaseInterface, DatabaseEnder> database(
      swatchbank::createColorDatabase());
  for (std::size_t c = 0; c < content.colors.size(); ++c) {
    swatchbank::ColorDatabaseItem item;
    const std::string_view name = content.colorName(content.colors[c]);
    std::memcpy(item.name, name.data(), name.size());
    std::memcpy(item.text, content.name.data(), keptLength(content.name, kItemTextLength));
    item.colorSpaces = converted[c];
    database->addItem(item);
  }
  return database.release();
}

}  // namespace blendstore
