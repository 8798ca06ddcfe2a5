#pragma once
// The 16 illuminant/observer pairs in slot order (illuminant × 2 + observer), for tests that run
// over all of them.

#include <array>

#include "huemetry/ColorIlluminantObserver.h"

inline std::array<huemetry::ColorIlluminantObserver, 16> allPairs() {
  std::array<huemetry::ColorIlluminantObserver, 16> pairs;
  for (int slot = 0; slot < 16; ++slot) {
    pairs[slot] = huemetry::ColorIlluminantObserver(
        static_cast<huemetry::IlluminantType>(slot / 2),
        static_cast<huemetry::ObserverType>(slot % 2));
  }
  return pairs;
}
