// The everyday conversions side by side with LittleCMS on the same random colors: XYZ to
// L*a*b*, L*a*b* to XYZ, L*a*b* to LCh and XYZ to sRGB. Each benchmark times both in every
// iteration, alternating which goes first, and reports the nanoseconds per color of each and the
// ratio lcms_over_huemetry (this library's throughput over LittleCMS's; above 1: faster).

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <memory>
#include <random>
#include <vector>

#include "huemetry/Colors.h"
#include "krx_testing/SideBySide.h"

namespace {

using namespace huemetry;

constexpr int kCount = 4096;

// The same colors in both libraries' types: XYZ on the scale where the white's Y is 100 for this
// library, 1 for LittleCMS.
struct Inputs {
  std::vector<ColorXYZ> xyz;
  std::vector<cmsCIEXYZ> cmsXYZ;
  std::vector<ColorLab> lab;
  std::vector<cmsCIELab> cmsLab;
  cmsCIEXYZ white;
};

const Inputs& inputs() {
  static const Inputs in = [] {
    Inputs p;
    const ColorIlluminantObserver d65;
    const ColorXYZ w = d65.getIlluminantXYZ();
    p.white = cmsCIEXYZ{w.X, w.Y, w.Z};
    std::mt19937_64 random(103);
    std::uniform_real_distribution<double> coordinate(0.0, 100.0), lightness(0.0, 100.0),
        opponent(-128.0, 127.0);
    for (int i = 0; i < kCount; ++i) {
      const ColorXYZ xyz(coordinate(random), coordinate(random), coordinate(random), d65);
      p.xyz.push_back(xyz);
      p.cmsXYZ.push_back(cmsCIEXYZ{xyz.X / 100, xyz.Y / 100, xyz.Z / 100});
      const ColorLab lab(lightness(random), opponent(random), opponent(random), d65);
      p.lab.push_back(lab);
      p.cmsLab.push_back(cmsCIELab{lab.L, lab.a, lab.b});
    }
    return p;
  }();
  return in;
}

// Sums what `convert` answers for every color: both sides use every coordinate they get.
template <typename Convert>
double overAll(Convert convert) {
  double sum = 0;
  for (int i = 0; i < kCount; ++i) sum += convert(i);
  return sum;
}

// Times `ours` and `peer` on all kCount colors, side by side.
template <typename Ours, typename Peer>
void sideBySide(benchmark::State& state, Ours ours, Peer peer) {
  const krx_testing::SideBySideTimes times = krx_testing::timeSideBySide(
      state, [&] { return overAll(ours); }, [&] { return overAll(peer); });
  krx_testing::reportSideBySide(state, times, kCount, krx_testing::kNanoseconds, "huemetry",
                                "lcms");
}

void XYZToLab(benchmark::State& state) {
  const Inputs& in = inputs();
  sideBySide(
      state,
      [&](int i) {
        const ColorLab lab = in.xyz[i].toLab();
        return lab.L + lab.a + lab.b;
      },
      [&](int i) {
        cmsCIELab lab;
        cmsXYZ2Lab(&in.white, &lab, &in.cmsXYZ[i]);
        return lab.L + lab.a + lab.b;
      });
}

void LabToXYZ(benchmark::State& state) {
  const Inputs& in = inputs();
  sideBySide(
      state,
      [&](int i) {
        const ColorXYZ xyz = in.lab[i].toXYZ();
        return xyz.X + xyz.Y + xyz.Z;
      },
      [&](int i) {
        cmsCIEXYZ xyz;
        cmsLab2XYZ(&in.white, &xyz, &in.cmsLab[i]);
        return xyz.X + xyz.Y + xyz.Z;
      });
}

void LabToLCh(benchmark::State& state) {
  const Inputs& in = inputs();
  sideBySide(
      state,
      [&](int i) {
        const ColorLCh lch = in.lab[i].toLCh();
        return lch.L + lch.C + lch.h;
      },
      [&](int i) {
        cmsCIELCh lch;
        cmsLab2LCh(&lch, &in.cmsLab[i]);
        return lch.L + lch.C + lch.h;
      });
}

// LittleCMS converts XYZ to sRGB through a transform between its XYZ and sRGB profiles, in
// doubles, one color per call as this library's callers convert.
void XYZToSRGB(benchmark::State& state) {
  const Inputs& in = inputs();
  using Profile = std::unique_ptr<void, cmsBool (*)(cmsHPROFILE)>;
  const Profile xyzProfile(cmsCreateXYZProfile(), &cmsCloseProfile);
  const Profile srgbProfile(cmsCreate_sRGBProfile(), &cmsCloseProfile);
  const std::unique_ptr<void, void (*)(cmsHTRANSFORM)> transform(
      cmsCreateTransform(xyzProfile.get(), TYPE_XYZ_DBL, srgbProfile.get(), TYPE_RGB_DBL,
                         INTENT_RELATIVE_COLORIMETRIC, 0),
      &cmsDeleteTransform);
  sideBySide(
      state,
      [&](int i) {
        const ColorRGB rgb = in.xyz[i].toRGB(RGB_SPACE_SRGB);
        return rgb.R + rgb.G + rgb.B;
      },
      [&](int i) {
        double rgb[3];
        cmsDoTransform(transform.get(), &in.cmsXYZ[i], rgb, 1);
        return rgb[0] + rgb[1] + rgb[2];
      });
}

BENCHMARK(XYZToLab);
BENCHMARK(LabToXYZ);
BENCHMARK(LabToLCh);
BENCHMARK(XYZToSRGB);

}  // namespace

BENCHMARK_MAIN();
