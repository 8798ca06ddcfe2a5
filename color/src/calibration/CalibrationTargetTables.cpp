#include "CalibrationTargetTables.h"

namespace huemetry {

namespace {

// Reference XYZ of the versioned 24-target set under D65 / 2 degree, one table per version:
// target 0 white, 1 black, 2 to 8 greys of rising lightness, 9 to 23 chromatic.
constexpr TargetReference kVersionedD65Tables[kVersionedSetVersions][kVersionedSetTargets] = {
    {
        {91.504, 96.417, 101.787},  // 0
        {0.483, 0.477, 0.457},      // 1
        {7.225, 7.499, 8.542},      // 2
        {17.808, 18.853, 20.412},   // 3
        {25.513, 26.8, 32.037},     // 4
        {43.559, 45.643, 50.213},   // 5
        {55.047, 58.089, 60.025},   // 6
        {71.363, 75.098, 78.493},   // 7
        {76.91, 81.176, 85.573},    // 8
        {2.644, 1.692, 8.621},      // 9
        {11.83, 12.428, 36.613},    // 10
        {20.577, 26.59, 39.758},    // 11
        {6.3, 11.063, 7.357},       // 12
        {24.916, 33.816, 27.667},   // 13
        {33.742, 44.286, 15.887},   // 14
        {59.905, 64.243, 14.98},    // 15
        {53.097, 53.489, 9.083},    // 16
        {66.568, 71.034, 37.054},   // 17
        {31.476, 21.473, 5.542},    // 18
        {25.023, 12.655, 1.018},    // 19
        {11.951, 5.295, 0.421},     // 20
        {40.486, 34.067, 35.108},   // 21
        {26.701, 23.096, 13.075},   // 22
        {12.465, 8.656, 15.57},     // 23
    },
    {
        {90.654, 95.624, 100.977},  // 0
        {0.532, 0.521, 0.518},      // 1
        {7.405, 7.691, 8.807},      // 2
        {17.948, 19.044, 20.569},   // 3
        {25.804, 27.161, 32.517},   // 4
        {43.962, 46.172, 50.788},   // 5
        {55.556, 58.717, 60.801},   // 6
        {71.852, 75.713, 79.242},   // 7
        {77.795, 82.277, 87.07},    // 8
        {2.74, 1.85, 8.7},          // 9
        {11.935, 12.642, 36.592},   // 10
        {20.7, 26.819, 40.12},      // 11
        {6.391, 11.19, 7.566},      // 12
        {25.089, 34.15, 28.038},    // 13
        {33.733, 44.266, 16.202},   // 14
        {59.757, 64.131, 15.182},   // 15
        {52.841, 53.348, 9.258},    // 16
        {66.839, 71.401, 37.588},   // 17
        {31.027, 21.331, 5.664},    // 18
        {25.558, 13.264, 1.204},    // 19
        {12.164, 5.473, 0.429},     // 20
        {40.353, 34.069, 35.426},   // 21
        {26.803, 23.281, 13.467},   // 22
        {12.544, 8.786, 15.855},    // 23
    },
};

// The white target (target 0) of the versioned set under every pair, by slot
// illuminant x 2 + observer.
constexpr TargetReference kVersionedWhites[kVersionedSetVersions][kIlluminantObserverPairs] = {
    {
        {106.491, 96.667, 33.376},  // slot 0: A / 2
        {107.69, 96.613, 32.956},   // slot 1: A / 10
        {94.374, 96.42, 110.497},   // slot 2: C / 2
        {93.552, 96.284, 108.379},  // slot 3: C / 10
        {93.052, 96.477, 77.233},   // slot 4: D50 / 2
        {93.282, 96.374, 76.079},   // slot 5: D50 / 10
        {92.249, 96.455, 86.204},   // slot 6: D55 / 2
        {92.307, 96.343, 84.914},   // slot 7: D55 / 10
        {91.504, 96.417, 101.787},  // slot 8: D65 / 2
        {91.207, 96.289, 100.147},  // slot 9: D65 / 10
        {95.661, 96.543, 62.86},    // slot 10: F2 / 2
        {99.573, 96.466, 64.293},   // slot 11: F2 / 10
        {91.426, 96.424, 101.53},   // slot 12: F7 / 2
        {92.099, 96.301, 100.394},  // slot 13: F7 / 10
        {97.49, 96.552, 60.037},    // slot 14: F11 / 2
        {100.251, 96.481, 61.134},  // slot 15: F11 / 10
    },
    {
        {105.334, 95.8, 33.123},    // slot 0: A / 2
        {106.6, 95.77, 32.72},      // slot 1: A / 10
        {93.516, 95.629, 109.669},  // slot 2: C / 2
        {92.75, 95.5, 107.65},      // slot 3: C / 10
        {92.172, 95.675, 76.634},   // slot 4: D50 / 2
        {92.45, 95.58, 75.55},      // slot 5: D50 / 10
        {91.39, 95.656, 85.523},    // slot 6: D55 / 2
        {91.49, 95.55, 84.32},      // slot 7: D55 / 10
        {90.654, 95.624, 100.977},  // slot 8: D65 / 2
        {90.42, 95.51, 99.46},      // slot 9: D65 / 10
        {94.893, 95.788, 62.447},   // slot 10: F2 / 2
        {98.78, 95.71, 63.9},       // slot 11: F2 / 10
        {90.67, 95.657, 100.83},    // slot 12: F7 / 2
        {91.36, 95.54, 99.75},      // slot 13: F7 / 10
        {96.7, 95.805, 59.669},     // slot 14: F11 / 2
        {99.45, 95.74, 60.77},      // slot 15: F11 / 10
    },
};

constexpr unsigned int kD65TwoDegreeSlot = 8;

// Bradford cone response matrix (Lam 1985; as given by Lindbloom and used by ICC v4).
constexpr double kBradford[3][3] = {
    {0.8951, 0.2664, -0.1614},
    {-0.7502, 1.7135, 0.0367},
    {0.0389, -0.0685, 1.0296},
};

struct Matrix3 {
  double m[3][3];
};

struct Vector3 {
  double v[3];
};

// Inverse through the adjugate: inverse = adjugate / determinant.
constexpr Matrix3 inverse(const double (&a)[3][3]) {
  const double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
  const double c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
  const double c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  const double determinant = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
  Matrix3 r{};
  r.m[0][0] = c00 / determinant;
  r.m[1][0] = c01 / determinant;
  r.m[2][0] = c02 / determinant;
  r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / determinant;
  r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / determinant;
  r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / determinant;
  r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / determinant;
  r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / determinant;
  r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / determinant;
  return r;
}

constexpr Vector3 multiply(const double (&a)[3][3], const Vector3& x) {
  Vector3 r{};
  for (int i = 0; i < 3; ++i) r.v[i] = a[i][0] * x.v[0] + a[i][1] * x.v[1] + a[i][2] * x.v[2];
  return r;
}

constexpr Vector3 vector(const TargetReference& xyz) { return Vector3{{xyz.X, xyz.Y, xyz.Z}}; }

// Bradford chromatic adaptation (Lam 1985): cone = B * XYZ; each cone response scaled by the
// ratio of the destination white's to the source white's; XYZ' = B^-1 * cone'.
constexpr TargetReference adapt(const TargetReference& value, const TargetReference& sourceWhite,
                                const TargetReference& destinationWhite) {
  const Vector3 cone = multiply(kBradford, vector(value));
  const Vector3 sourceCone = multiply(kBradford, vector(sourceWhite));
  const Vector3 destinationCone = multiply(kBradford, vector(destinationWhite));
  Vector3 scaled{};
  for (int i = 0; i < 3; ++i) scaled.v[i] = cone.v[i] * (destinationCone.v[i] / sourceCone.v[i]);
  const Matrix3 back = inverse(kBradford);
  const Vector3 r = multiply(back.m, scaled);
  return TargetReference{r.v[0], r.v[1], r.v[2]};
}

struct VersionedTables {
  TargetReference table[kVersionedSetVersions][kIlluminantObserverPairs][kVersionedSetTargets];
};

// Only the white target is given under the pairs other than D65 / 2 degree. Targets 1 to 23
// under those pairs are derived values: the D65 / 2 degree reference of the same version, carried
// by a Bradford adaptation from that table's white to the pair's white. Target 0 keeps
// the given white itself. Computed once, while the library is compiled.
constexpr VersionedTables buildVersionedTables() {
  VersionedTables r{};
  for (unsigned int version = 0; version < kVersionedSetVersions; ++version) {
    const TargetReference& sourceWhite = kVersionedD65Tables[version][0];
    for (unsigned int slot = 0; slot < kIlluminantObserverPairs; ++slot) {
      const TargetReference& destinationWhite = kVersionedWhites[version][slot];
      for (unsigned int target = 0; target < kVersionedSetTargets; ++target) {
        const TargetReference& measured = kVersionedD65Tables[version][target];
        if (slot == kD65TwoDegreeSlot) {
          r.table[version][slot][target] = measured;
        } else if (target == 0) {
          r.table[version][slot][target] = destinationWhite;
        } else {
          r.table[version][slot][target] = adapt(measured, sourceWhite, destinationWhite);
        }
      }
    }
  }
  return r;
}

constexpr VersionedTables kVersionedTables = buildVersionedTables();

}  // namespace

// The 24-target chart under D65 / 2 degree: patches 0 to 17 chromatic, 18 to 23 neutrals from
// white to black.
const TargetReference kTargetTableChart24[kChart24Targets] = {
    {11.53720671, 10.48547264, 7.645313484},  // 0
    {36.15587193, 34.03456696, 25.0059648},   // 1
    {17.992001, 19.79092624, 34.70036226},    // 2
    {11.15067425, 13.37301893, 7.685835244},  // 3
    {24.82131665, 24.52535727, 44.45343786},  // 4
    {30.61289671, 41.65153157, 43.35914067},  // 5
    {36.23614948, 28.61462557, 7.079662841},  // 6
    {14.71320621, 14.01190506, 42.26976256},  // 7
    {27.09866424, 18.99384133, 14.26807817},  // 8
    {9.026358554, 7.495817785, 15.38838216},  // 9
    {33.24054474, 41.55064555, 11.23305189},  // 10
    {43.67216631, 39.5112598, 8.167780289},   // 11
    {7.951732462, 7.191971036, 27.81504326},  // 12
    {15.18660086, 22.81377526, 9.746691259},  // 13
    {15.63943501, 10.52577919, 5.857722554},  // 14
    {55.29991745, 56.22200142, 9.255803981},  // 15
    {28.81604255, 20.26008202, 32.10377798},  // 16
    {15.53838419, 21.88990812, 40.06271089},  // 17
    {83.49719961, 88.14033657, 92.88064868},  // 18
    {55.00195701, 58.11016442, 63.38589137},  // 19
    {33.90399921, 35.88243707, 39.40898512},  // 20
    {17.93281009, 18.85744084, 20.95432608},  // 21
    {8.842683027, 9.318275464, 10.66834283},  // 22
    {3.326148137, 3.490497937, 4.008327316},  // 23
};

// The 3-target set under D65 / 2 degree.
const TargetReference kTargetTableSet3[kSet3Targets] = {
    {68.1771, 71.7539, 74.1144},  // 0
    {6.76, 7.0763, 8.0652},       // 1
    {45.9855, 47.3137, 35.3237},  // 2
};

const TargetReference* versionedTargetTable(unsigned int version, unsigned int slot) {
  return kVersionedTables.table[version][slot];
}

}  // namespace huemetry
