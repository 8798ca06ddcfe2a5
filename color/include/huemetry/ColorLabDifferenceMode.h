#pragma once
// The formula by which ColorLab::distanceFromReference judges a sample against a reference;
// one setting for the whole process (ColorLab::setColorLabDifferenceMode).

#include <cstdint>

namespace huemetry {

enum ColorLabDifferenceMode : std::int32_t {
  DE_1976 = 0,                // CIE76, Euclidean distance: "dE*ab"
  DE_1994_GRAPHIC_ARTS = 1,   // CIE 1994, kL 1, K1 0.045, K2 0.015: "dE*94 G"
  DE_1994_TEXTILES = 2,       // CIE 1994, kL 2, K1 0.048, K2 0.014: "dE*94 T"
  DE_2000 = 3,                // CIEDE2000, kL = kC = kH = 1: "dE*00"
  DE_CMC_ACCEPTABILITY = 4,   // CMC 2:1: "dE*CMC A"
  DE_CMC_PERCEPTIBILITY = 5,  // CMC 1:1: "dE*CMC P"
};

}  // namespace huemetry
