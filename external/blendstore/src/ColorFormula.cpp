/*
 * Defines ColorFormula's special members. The default constructor sets quantity to 0.0 explicitly,
 * since the member has no initializer; the rest are defaulted.
 */
#include "blendstore/ColorFormula.h"

namespace blendstore {

ColorFormula::ColorFormula() : quantity(0.0) {}
ColorFormula::ColorFormula(const ColorFormula& other) = default;
ColorFormula::ColorFormula(ColorFormula&& other) noexcept = default;
ColorFormula& ColorFormula::operator=(const ColorFormula& other) = default;
ColorFormula& ColorFormula::operator=(ColorFormula&& other) noexcept = default;
ColorFormula::~ColorFormula() = default;

}  // namespace blendstore
