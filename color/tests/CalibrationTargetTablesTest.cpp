// The built-in reference tables are internal to the library; this program compiles them in.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <string>

#include "CalibrationTargetTables.h"

using huemetry::TargetReference;
using huemetry::versionedTargetTable;

namespace {

// The white target (target 0) of the versioned set under every pair, slot illuminant x 2 +
// observer, both versions, as the reference tables give them.
const double kWhites[2][16][3] = {
    {{106.491, 96.667, 33.376},
     {107.69, 96.613, 32.956},
     {94.374, 96.42, 110.497},
     {93.552, 96.284, 108.379},
     {93.052, 96.477, 77.233},
     {93.282, 96.374, 76.079},
     {92.249, 96.455, 86.204},
     {92.307, 96.343, 84.914},
     {91.504, 96.417, 101.787},
     {91.207, 96.289, 100.147},
     {95.661, 96.543, 62.86},
     {99.573, 96.466, 64.293},
     {91.426, 96.424, 101.53},
     {92.099, 96.301, 100.394},
     {97.49, 96.552, 60.037},
     {100.251, 96.481, 61.134}},
    {{105.334, 95.8, 33.123},
     {106.6, 95.77, 32.72},
     {93.516, 95.629, 109.669},
     {92.75, 95.5, 107.65},
     {92.172, 95.675, 76.634},
     {92.45, 95.58, 75.55},
     {91.39, 95.656, 85.523},
     {91.49, 95.55, 84.32},
     {90.654, 95.624, 100.977},
     {90.42, 95.51, 99.46},
     {94.893, 95.788, 62.447},
     {98.78, 95.71, 63.9},
     {90.67, 95.657, 100.83},
     {91.36, 95.54, 99.75},
     {96.7, 95.805, 59.669},
     {99.45, 95.74, 60.77}},
};

cmsCIEXYZ xyz(const TargetReference& r) { return cmsCIEXYZ{r.X, r.Y, r.Z}; }

}  // namespace

TEST(CalibrationTargetTables, WhiteTargetOfEveryPairIsTheGivenOne) {
  for (unsigned int version = 0; version < 2; ++version) {
    for (unsigned int slot = 0; slot < 16; ++slot) {
      const TargetReference& white = versionedTargetTable(version, slot)[0];
      EXPECT_EQ(kWhites[version][slot][0], white.X) << version << "/" << slot;
      EXPECT_EQ(kWhites[version][slot][1], white.Y) << version << "/" << slot;
      EXPECT_EQ(kWhites[version][slot][2], white.Z) << version << "/" << slot;
    }
  }
}

// D65 / 2 degree (slot 8) holds the given table unchanged; spot values typed from it.
TEST(CalibrationTargetTables, D65TwoDegreeTablesAreTheGivenOnes) {
  const TargetReference& v0t9 = versionedTargetTable(0, 8)[9];
  EXPECT_EQ(2.644, v0t9.X);
  EXPECT_EQ(1.692, v0t9.Y);
  EXPECT_EQ(8.621, v0t9.Z);
  const TargetReference& v1t23 = versionedTargetTable(1, 8)[23];
  EXPECT_EQ(12.544, v1t23.X);
  EXPECT_EQ(8.786, v1t23.Y);
  EXPECT_EQ(15.855, v1t23.Z);
}

// Targets 1 to 23 under the other pairs: LittleCMS's Bradford adaptation of the same version's
// D65 / 2 degree reference, from that table's white to the pair's white.
TEST(CalibrationTargetTables, OtherPairsAreBradfordAdaptedFromD65TwoDegree) {
  for (unsigned int version = 0; version < 2; ++version) {
    const TargetReference* d65 = versionedTargetTable(version, 8);
    const cmsCIEXYZ sourceWhite = xyz(d65[0]);
    for (unsigned int slot = 0; slot < 16; ++slot) {
      if (slot == 8) continue;
      const cmsCIEXYZ destinationWhite{kWhites[version][slot][0], kWhites[version][slot][1],
                                       kWhites[version][slot][2]};
      const TargetReference* table = versionedTargetTable(version, slot);
      for (unsigned int target = 1; target < 24; ++target) {
        const cmsCIEXYZ value = xyz(d65[target]);
        cmsCIEXYZ expected;
        ASSERT_TRUE(cmsAdaptToIlluminant(&expected, &sourceWhite, &destinationWhite, &value));
        const std::string where =
            std::to_string(version) + "/" + std::to_string(slot) + "/" + std::to_string(target);
        EXPECT_NEAR(expected.X, table[target].X, 1e-9) << where;
        EXPECT_NEAR(expected.Y, table[target].Y, 1e-9) << where;
        EXPECT_NEAR(expected.Z, table[target].Z, 1e-9) << where;
      }
    }
  }
}
