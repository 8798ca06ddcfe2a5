#pragma once
// The reference illuminant and standard observer under which a colorimetric value holds, with
// the white point of each of the 16 pairs.

#include <cstddef>
#include <cstdint>

#include "huemetry/HuemetryExport.h"

namespace huemetry {

enum IlluminantType : std::int32_t {
  ILLUMINANT_A = 0,
  ILLUMINANT_C = 1,
  ILLUMINANT_D50 = 2,
  ILLUMINANT_D55 = 3,
  ILLUMINANT_D65 = 4,
  ILLUMINANT_F2 = 5,
  ILLUMINANT_F7 = 6,
  ILLUMINANT_F11 = 7,
};
static_assert(sizeof(IlluminantType) == 4, "IlluminantType is stored as 32 bits");

enum ObserverType : std::int32_t {
  OBSERVER_2_DEG = 0,   // CIE 1931 2-degree standard observer
  OBSERVER_10_DEG = 1,  // CIE 1964 10-degree standard observer
};
static_assert(sizeof(ObserverType) == 4, "ObserverType is stored as 32 bits");

class ColorXYZ;

class HUEMETRY_EXPORT ColorIlluminantObserver {
 public:
  // 0 to 7 and 0 to 1 whenever a constructor made the pair; only a direct write breaks that.
  IlluminantType illuminant;
  ObserverType observer;

  constexpr ColorIlluminantObserver() : illuminant(ILLUMINANT_D65), observer(OBSERVER_2_DEG) {}
  // An illuminant out of range becomes D65 and an observer out of range 2 degree, silently: the
  // database and project libraries build the pair of each of the 16 slots this way.
  constexpr ColorIlluminantObserver(IlluminantType illuminant, ObserverType observer)
      : illuminant(static_cast<std::uint32_t>(illuminant) <= 7u ? illuminant : ILLUMINANT_D65),
        observer(static_cast<std::uint32_t>(observer) <= 1u ? observer : OBSERVER_2_DEG) {}

  bool operator==(const ColorIlluminantObserver& other) const;
  bool operator!=(const ColorIlluminantObserver& other) const;

  // Compared as unsigned, so a negative value is out of range.
  static bool checkIlluminantInRange(IlluminantType illuminant);
  static bool checkObserverInRange(ObserverType observer);
  bool checkIlluminantInRange() const;
  bool checkObserverInRange() const;

  // Constant texts of the library ("D65", "10"); "UNKNOWN" for a value out of range.
  const char* getIlluminantName() const;
  const char* getObserverName() const;

  // The white of the pair on the scale where its Y is 1 (not 100), tagged with this pair.
  // Throws the character string "Not a valid observer type" for an observer out of range and
  // "Not a valid illuminant type" for an illuminant out of range.
  ColorXYZ getIlluminantXYZ() const;
};

static_assert(sizeof(ColorIlluminantObserver) == 8, "crosses library boundaries by value");
static_assert(offsetof(ColorIlluminantObserver, illuminant) == 0 &&
                  offsetof(ColorIlluminantObserver, observer) == 4,
              "ColorIlluminantObserver field order is part of the interface");

}  // namespace huemetry

// The value classes return one another; the umbrella header completes them all.
#include "huemetry/Colors.h"
