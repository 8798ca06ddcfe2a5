#include "swatchbank/ColorDatabaseItem.h"

namespace swatchbank {

// rawData too starts zeroed: it is written to database files as it stands, and stray memory
// must not end up there.
ColorDatabaseItem::ColorDatabaseItem()
    : name{}, group(0), text{}, value1(0), value2(0.0), value3(0), rawData{} {}

ColorDatabaseItem::ColorDatabaseItem(const ColorDatabaseItem& other) noexcept = default;
ColorDatabaseItem::ColorDatabaseItem(ColorDatabaseItem&& other) noexcept = default;
ColorDatabaseItem& ColorDatabaseItem::operator=(const ColorDatabaseItem& other) noexcept = default;
ColorDatabaseItem& ColorDatabaseItem::operator=(ColorDatabaseItem&& other) noexcept = default;

}  // namespace swatchbank
