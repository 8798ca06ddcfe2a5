#pragma once
// The 16 illuminant/observer pairs in slot order (slot = illuminant × 2 + observer), the order
// in which a database item and a project keep a color per pair, for tests that run over all.

#include <array>

#include "huemetry/ColorIlluminantObserver.h"

namespace krx_testing {

inline huemetry::ColorIlluminantObserver pairOfSlot(unsigned slot) {
  return huemetry::ColorIlluminantObserver(static_cast<huemetry::IlluminantType>(slot / 2),
                                           static_cast<huemetry::ObserverType>(slot % 2));
}

inline std::array<huemetry::ColorIlluminantObserver, 16> allPairs() {
  std::array<huemetry::ColorIlluminantObserver, 16> pairs;
  for (unsigned slot = 0; slot < 16; ++slot) pairs[slot] = pairOfSlot(slot);
  return pairs;
}

}  // namespace krx_testing
