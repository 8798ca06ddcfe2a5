#pragma once
// The color of one database item under every illuminant/observer pair: one ColorXYZ slot per
// pair, at slot illuminant * 2 + observer (slot 0 A/2 degree, slot 8 D65/2, slot 15 F11/10).

#include <cstddef>

#include "huemetry/Colors.h"
#include "swatchbank/SwatchbankExport.h"

namespace swatchbank {

class SWATCHBANK_EXPORT DatabaseItemColorSpaces {
 public:
  static constexpr unsigned kPairCount = 16;

  // A slot keeps its value exactly as stored, the value's own pair tag included; the slot is
  // chosen by the pair given to setColorSpace, never by that tag.
  huemetry::ColorXYZ spaces[kPairCount];

  // Every slot (0, 0, 0) tagged D65/2 degree, whatever its own pair.
  DatabaseItemColorSpaces();
  DatabaseItemColorSpaces(const DatabaseItemColorSpaces& other) noexcept;
  DatabaseItemColorSpaces& operator=(const DatabaseItemColorSpaces& other) noexcept;

  // Both raise ColorDatabaseException code 2 for a pair whose fields were written out of
  // range (illuminant beyond 0..7 or observer beyond 0..1): such a pair has no slot.
  void setColorSpace(huemetry::ColorXYZ xyz, huemetry::ColorIlluminantObserver pair);
  huemetry::ColorXYZ getColorSpace(huemetry::ColorIlluminantObserver pair) const;

 private:
  unsigned getSpaceIndex(huemetry::ColorIlluminantObserver pair) const;
};

static_assert(sizeof(DatabaseItemColorSpaces) == 16 * sizeof(huemetry::ColorXYZ),
              "DatabaseItemColorSpaces holds the 16 slots and nothing else");
static_assert(offsetof(DatabaseItemColorSpaces, spaces) == 0,
              "DatabaseItemColorSpaces layout is part of the interface");

}  // namespace swatchbank
