// Differences of a CIE L*a*b* sample from a reference, and the process-wide choice of the
// formula for the total difference. Throughout, the object is the sample and the argument the
// reference: CIE 1994 and CMC weight by the reference alone, so they are not symmetric.

#include <cmath>
#include <stdexcept>

#include "CIELabFormulas.h"
#include "huemetry/ColorLab.h"

namespace huemetry {

// Read and written by many threads without a lock; relaxed ordering is enough because the mode
// guards no other data.
std::atomic<ColorLabDifferenceMode> ColorLab::colorLabDifferenceMode_{DE_1976};

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Angles of CIEDE2000 and CMC, in radians as the doubles below.
constexpr double k6Degrees = 0.10471975511965977;
constexpr double k25Degrees = 0.4363323129985824;
constexpr double k30Degrees = 0.5235987755982988;
constexpr double k35Degrees = 0.6108652381980153;
constexpr double k63Degrees = 1.0995574287564276;
constexpr double k164Degrees = 2.8623399732707;
constexpr double k168Degrees = 2.9321531433504737;
constexpr double k275Degrees = 4.799655442984406;
constexpr double k345Degrees = 6.021385919380437;

constexpr double k25ToThe7th = 6103515625.0;

const char* const kInvalidModeText = "Not a valid CIE L*a*b* difference mode";

bool isValidMode(ColorLabDifferenceMode mode) {
  return static_cast<std::uint32_t>(mode) <= static_cast<std::uint32_t>(DE_CMC_PERCEPTIBILITY);
}

double square(double x) { return x * x; }

double seventhPower(double x) {
  const double x2 = x * x;
  return x2 * x2 * x2 * x;
}

double chroma(double a, double b) { return std::sqrt(a * a + b * b); }

// The squared hue difference of CIE 1994 and CMC, ΔE² − ΔL² − ΔC² in the a*b* plane. For two
// colors of (nearly) the same hue the subtraction can round below zero, and its root would be
// NaN; such a value is no hue difference at all and counts as 0.
double squaredHueDifference(double da, double db, double dC) {
  const double dH2 = da * da + db * db - dC * dC;
  return dH2 > 0.0 ? dH2 : 0.0;
}

// CIEDE2000 hue of a color after the a* axis has been stretched: 0 for the neutral axis,
// otherwise atan2(b, a′) moved into [0, 2π).
double primeHue(double aPrime, double b) {
  if (aPrime == 0.0 && b == 0.0) return 0.0;
  double h = std::atan2(b, aPrime);
  if (h < 0.0) h += kTwoPi;
  return h;
}

// CIEDE2000 mean hue h̄′ of the two colors; P is the product of their chromas C′.
double meanPrimeHue(double hs, double hr, double P) {
  if (P == 0.0) return hs + hr;  // one hue is undefined: the sum, not halved
  if (std::fabs(hr - hs) <= kPi) return (hs + hr) / 2.0;
  if (hs + hr < kTwoPi) return (hs + hr + kTwoPi) / 2.0;
  return (hs + hr - kTwoPi) / 2.0;
}

// CIEDE2000 hue angle difference Δh′, brought into [−π, π].
double primeHueDifference(double hs, double hr, double P) {
  if (P == 0.0) return 0.0;
  double dh = hs - hr;
  if (dh < -kPi) {
    dh += kTwoPi;
  } else if (dh > kPi) {
    dh -= kTwoPi;
  }
  return dh;
}

// CIEDE2000 hue weighting T at the mean hue.
double hueWeighting2000(double h) {
  return 1.0 - 0.17 * std::cos(h - k30Degrees) + 0.24 * std::cos(2.0 * h) +
         0.32 * std::cos(3.0 * h + k6Degrees) - 0.20 * std::cos(4.0 * h - k63Degrees);
}

// CMC hue weighting T at the reference's hue: the bounds are strict, a hue exactly on one
// takes the second formula.
double hueWeightingCMC(double Hr) {
  if (Hr > k164Degrees && Hr < k345Degrees)
    return 0.56 + std::fabs(0.2 * std::cos(Hr + k168Degrees));
  return 0.36 + std::fabs(0.4 * std::cos(Hr + k35Degrees));
}

}  // namespace

void ColorLab::setColorLabDifferenceMode(ColorLabDifferenceMode mode) {
  if (!isValidMode(mode)) throw std::invalid_argument(kInvalidModeText);
  colorLabDifferenceMode_.store(mode, std::memory_order_relaxed);
}

ColorLabDifferenceMode ColorLab::colorLabDifferenceMode() {
  return colorLabDifferenceMode_.load(std::memory_order_relaxed);
}

double ColorLab::distanceFromReference(const ColorLab& reference) const {
  // Read once, so that a change on another thread never mixes two formulas in one answer.
  switch (colorLabDifferenceMode()) {
    case DE_1976:
      return distanceFromReference1976(reference);
    case DE_1994_GRAPHIC_ARTS:
      return distanceFromReference1994(reference, 1.0, 0.045, 0.015);
    case DE_1994_TEXTILES:
      return distanceFromReference1994(reference, 2.0, 0.048, 0.014);
    case DE_2000:
      return distanceFromReference2000(reference);
    case DE_CMC_ACCEPTABILITY:
      return distanceFromReferenceCMC(reference, 2.0, 1.0);
    case DE_CMC_PERCEPTIBILITY:
      return distanceFromReferenceCMC(reference, 1.0, 1.0);
  }
  throw std::invalid_argument(kInvalidModeText);
}

// CIE76: the Euclidean distance √(ΔL*² + Δa*² + Δb*²).
double ColorLab::distanceFromReference1976(const ColorLab& reference) const {
  return std::sqrt(square(L - reference.L) + square(a - reference.a) + square(b - reference.b));
}

// CIE 1994 (CIE 116-1995) with SL = 1, kC = kH = 1; SC = 1 + K1·Cr and SH = 1 + K2·Cr take the
// reference's chroma alone. ΔE = √((ΔL/kL)² + (ΔC/SC)² + (ΔH/SH)²).
double ColorLab::distanceFromReference1994(const ColorLab& reference, double kL, double K1,
                                           double K2) const {
  const double Cs = chroma(a, b);
  const double Cr = chroma(reference.a, reference.b);
  const double dL = reference.L - L;
  const double dC = Cr - Cs;
  const double dH = std::sqrt(squaredHueDifference(reference.a - a, reference.b - b, dC));
  const double SC = 1.0 + K1 * Cr;
  const double SH = 1.0 + K2 * Cr;
  return std::sqrt(square(dL / kL) + square(dC / SC) + square(dH / SH));
}

// CIEDE2000 (CIE 142-2001; as implemented by Sharma, Wu and Dalal 2005), kL = kC = kH = 1:
// ΔE00 = √((ΔL′/SL)² + (ΔC′/SC)² + (ΔH′/SH)² + RT·(ΔC′/SC)·(ΔH′/SH)).
double ColorLab::distanceFromReference2000(const ColorLab& reference) const {
  const double meanL = (L + reference.L) / 2.0;
  const double meanC = (chroma(a, b) + chroma(reference.a, reference.b)) / 2.0;
  const double meanC7 = seventhPower(meanC);
  const double G = 0.5 * (1.0 - std::sqrt(meanC7 / (meanC7 + k25ToThe7th)));

  const double aPrimeS = (1.0 + G) * a;
  const double aPrimeR = (1.0 + G) * reference.a;
  const double CPrimeS = chroma(aPrimeS, b);
  const double CPrimeR = chroma(aPrimeR, reference.b);
  const double hPrimeS = primeHue(aPrimeS, b);
  const double hPrimeR = primeHue(aPrimeR, reference.b);
  const double meanCPrime = (CPrimeS + CPrimeR) / 2.0;
  const double P = CPrimeS * CPrimeR;

  const double meanHPrime = meanPrimeHue(hPrimeS, hPrimeR, P);
  const double dhPrime = primeHueDifference(hPrimeS, hPrimeR, P);

  const double dLPrime = L - reference.L;
  const double dCPrime = CPrimeS - CPrimeR;
  const double dHPrime = 2.0 * std::sqrt(P) * std::sin(dhPrime / 2.0);

  const double T = hueWeighting2000(meanHPrime);
  const double meanLOffset2 = square(meanL - 50.0);
  const double SL = 1.0 + 0.015 * meanLOffset2 / std::sqrt(20.0 + meanLOffset2);
  const double SC = 1.0 + 0.045 * meanCPrime;
  const double SH = 1.0 + 0.015 * meanCPrime * T;

  const double dTheta = k30Degrees * std::exp(-square((meanHPrime - k275Degrees) / k25Degrees));
  const double meanCPrime7 = seventhPower(meanCPrime);
  const double RC = 2.0 * std::sqrt(meanCPrime7 / (meanCPrime7 + k25ToThe7th));
  const double RT = -std::sin(2.0 * dTheta) * RC;

  const double lightness = dLPrime / SL;
  const double chromaTerm = dCPrime / SC;
  const double hueTerm = dHPrime / SH;
  return std::sqrt(square(lightness) + square(chromaTerm) + square(hueTerm) +
                   RT * chromaTerm * hueTerm);
}

// CMC l:c (Clarke, McDonald and Rigg 1984), weighted by the reference:
// ΔE = √((ΔL/(l·SL))² + (ΔC/(c·SC))² + (ΔH/SH)²).
double ColorLab::distanceFromReferenceCMC(const ColorLab& reference, double l, double c) const {
  const double Lr = reference.L;
  const double Cs = chroma(a, b);
  const double Cr = chroma(reference.a, reference.b);
  const double Hr = cielab::hueAngle(reference.a, reference.b);

  const double SL = Lr < 16.0 ? 0.511 : 0.040975 * Lr / (1.0 + 0.01765 * Lr);
  const double SC = 0.0638 * Cr / (1.0 + 0.0131 * Cr) + 0.638;
  const double Cr4 = square(square(Cr));
  const double F = std::sqrt(Cr4 / (Cr4 + 1900.0));
  const double T = hueWeightingCMC(Hr);
  const double SH = SC * (F * T + 1.0 - F);

  const double dL = Lr - L;
  const double dC = Cr - Cs;
  const double dH = std::sqrt(squaredHueDifference(reference.a - a, reference.b - b, dC));
  return std::sqrt(square(dL / (l * SL)) + square(dC / (c * SC)) + square(dH / SH));
}

double ColorLab::lightnessDifferenceFromReference(ColorLab reference) const {
  return L - reference.L;
}

double ColorLab::chromaDifferenceFromReference(ColorLab reference) const {
  return chroma(a, b) - chroma(reference.a, reference.b);
}

double ColorLab::componentaDifferenceFromReference(ColorLab reference) const {
  return a - reference.a;
}

double ColorLab::componentbDifferenceFromReference(ColorLab reference) const {
  return b - reference.b;
}

// Sample hue minus reference hue, each in [0, 2π), so between −2π and 2π: not brought into a
// half turn (350° against 10° is 340°, not −20°).
double ColorLab::hueDifferenceFromReference(ColorLab reference) const {
  return cielab::hueAngle(a, b) - cielab::hueAngle(reference.a, reference.b);
}

}  // namespace huemetry
