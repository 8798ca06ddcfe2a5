#include "huemetry/ColorADCExtended.h"

#include <cmath>

namespace huemetry {

namespace {

// The doubles nearest 1/3 and 1/6: matrices already fitted and stored in devices hold for
// exactly these powers.
constexpr double kOneThird = 0.3333333333333333;
constexpr double kOneSixth = 0.16666666666666666;

// max(c, 0), where a value that is not a number also becomes 0.
double nonNegative(double c) { return c > 0.0 ? c : 0.0; }

}  // namespace

ColorADCExtended::ColorADCExtended() : terms{0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0} {}

// Root-polynomial expansion of degree 2 (Finlayson, Mackiewicz, Hurlbert 2015): r, g, b, their
// cube roots, the sixth roots of the pairwise products, and a constant term.
ColorADCExtended::ColorADCExtended(ColorGeneric value) {
  const double r = nonNegative(value.component1);
  const double g = nonNegative(value.component2);
  const double b = nonNegative(value.component3);
  terms[0] = r;
  terms[1] = g;
  terms[2] = b;
  terms[3] = std::pow(r, kOneThird);
  terms[4] = std::pow(g, kOneThird);
  terms[5] = std::pow(b, kOneThird);
  terms[6] = std::pow(r * g, kOneSixth);
  terms[7] = std::pow(g * b, kOneSixth);
  terms[8] = std::pow(r * b, kOneSixth);
  terms[9] = 1.0;
}

}  // namespace huemetry
