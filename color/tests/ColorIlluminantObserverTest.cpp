/*
 * Tests ColorIlluminantObserver, the illuminant and observer pair that tags colorimetric values.
 * It covers the D65/2° default, the constructor's replacement of out-of-range values, equality on
 * both fields, the static and member range checks, names, and the white point returned for each of
 * the sixteen pairs. Because the fields are public, tests write out-of-range values straight into
 * them after construction, bypassing the constructor's replacement, to exercise the checks, the
 * "UNKNOWN" names and the exceptions getIlluminantXYZ throws.
 */
#include "huemetry/ColorIlluminantObserver.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace huemetry;

namespace {

// Casts from int so tests can build enum values outside the declared ranges.
IlluminantType illuminant(int value) { return static_cast<IlluminantType>(value); }
ObserverType observer(int value) { return static_cast<ObserverType>(value); }

}  // namespace

TEST(ColorIlluminantObserver, DefaultsToD65TwoDegree) {
  const ColorIlluminantObserver pair;
  EXPECT_EQ(ILLUMINANT_D65, pair.illuminant);
  EXPECT_EQ(OBSERVER_2_DEG, pair.observer);
}

TEST(ColorIlluminantObserver, ConstructorReplacesValuesOutOfRange) {
  struct Case {
    int illuminant, observer;
    IlluminantType expectedIlluminant;
    ObserverType expectedObserver;
  };
  // Valid values are kept (7 is F11, 0 is A, 1 is 10°). Each field is replaced independently: an
  // invalid illuminant becomes D65 and an invalid observer becomes 2°. So {8, 1} keeps 10°, and
  // {2, -1} keeps D50.
  const Case cases[] = {
      {7, 1, ILLUMINANT_F11, OBSERVER_10_DEG},
      {0, 0, ILLUMINANT_A, OBSERVER_2_DEG},
      {8, 1, ILLUMINANT_D65, OBSERVER_10_DEG},
      {-1, 2, ILLUMINANT_D65, OBSERVER_2_DEG},
      {2, -1, ILLUMINANT_D50, OBSERVER_2_DEG},
      {-2147483647 - 1, 2147483647, ILLUMINANT_D65, OBSERVER_2_DEG},
  };
  for (const Case& c : cases) {
    const ColorIlluminantObserver pair(illuminant(c.illuminant), observer(c.observer));
    EXPECT_EQ(c.expectedIlluminant, pair.illuminant) << c.illuminant;
    EXPECT_EQ(c.expectedObserver, pair.observer) << c.observer;
  }
}

TEST(ColorIlluminantObserver, ComparesBothFields) {
  const ColorIlluminantObserver d65two, d65ten(ILLUMINANT_D65, OBSERVER_10_DEG),
      atwo(ILLUMINANT_A, OBSERVER_2_DEG);
  EXPECT_TRUE(d65two == ColorIlluminantObserver(ILLUMINANT_D65, OBSERVER_2_DEG));
  EXPECT_FALSE(d65two != ColorIlluminantObserver(ILLUMINANT_D65, OBSERVER_2_DEG));
  EXPECT_FALSE(d65two == d65ten);
  EXPECT_TRUE(d65two != d65ten);
  EXPECT_FALSE(d65two == atwo);
  EXPECT_TRUE(d65two != atwo);
}

// Negative values are rejected just like values past the top of the range.
TEST(ColorIlluminantObserver, RangeChecksCompareUnsigned) {
  EXPECT_TRUE(ColorIlluminantObserver::checkIlluminantInRange(ILLUMINANT_A));
  EXPECT_TRUE(ColorIlluminantObserver::checkIlluminantInRange(ILLUMINANT_F11));
  EXPECT_FALSE(ColorIlluminantObserver::checkIlluminantInRange(illuminant(8)));
  EXPECT_FALSE(ColorIlluminantObserver::checkIlluminantInRange(illuminant(-1)));
  EXPECT_TRUE(ColorIlluminantObserver::checkObserverInRange(OBSERVER_10_DEG));
  EXPECT_FALSE(ColorIlluminantObserver::checkObserverInRange(observer(2)));
  EXPECT_FALSE(ColorIlluminantObserver::checkObserverInRange(observer(-1)));

  // The member forms check the object's own fields, which are assigned here without any
  // replacement.
  ColorIlluminantObserver pair;
  EXPECT_TRUE(pair.checkIlluminantInRange());
  EXPECT_TRUE(pair.checkObserverInRange());
  pair.illuminant = illuminant(-3);
  pair.observer = observer(5);
  EXPECT_FALSE(pair.checkIlluminantInRange());
  EXPECT_FALSE(pair.checkObserverInRange());
}

TEST(ColorIlluminantObserver, NamesEveryPairAndUnknownOtherwise) {
  // Indexed by enum value 0 to 7, in the declared order of the illuminants.
  const char* illuminantNames[] = {"A", "C", "D50", "D55", "D65", "F2", "F7", "F11"};
  ColorIlluminantObserver pair;
  for (int i = 0; i < 8; ++i) {
    pair.illuminant = illuminant(i);
    EXPECT_STREQ(illuminantNames[i], pair.getIlluminantName());
  }
  pair.observer = OBSERVER_2_DEG;
  EXPECT_STREQ("2", pair.getObserverName());
  pair.observer = OBSERVER_10_DEG;
  EXPECT_STREQ("10", pair.getObserverName());
  // Any value outside the range gives "UNKNOWN" rather than an error, including large ones such as
  // 1000.
  for (int bad : {8, -1, 1000}) {
    pair.illuminant = illuminant(bad);
    EXPECT_STREQ("UNKNOWN", pair.getIlluminantName());
  }
  for (int bad : {2, -1}) {
    pair.observer = observer(bad);
    EXPECT_STREQ("UNKNOWN", pair.getObserverName());
  }
}

// The instrument's white points as tabulated for its colorimetry (X and Z, Y = 1).
TEST(ColorIlluminantObserver, WhitePointOfEveryPair) {
  struct Case {
    IlluminantType illuminant;
    ObserverType observer;
    double X, Z;
  };
  // Reference values per pair; each must match exactly, not within a tolerance.
  const Case cases[] = {
      {ILLUMINANT_A, OBSERVER_2_DEG, 1.09846607, 0.3558228},
      {ILLUMINANT_C, OBSERVER_2_DEG, 0.9807, 1.1822},
      {ILLUMINANT_D50, OBSERVER_2_DEG, 0.96421199, 0.82518828},
      {ILLUMINANT_D55, OBSERVER_2_DEG, 0.95679705, 0.92148059},
      {ILLUMINANT_D65, OBSERVER_2_DEG, 0.95042855, 1.08890037},
      {ILLUMINANT_F2, OBSERVER_2_DEG, 0.99186927, 0.67394434},
      {ILLUMINANT_F7, OBSERVER_2_DEG, 0.95039188, 1.08745975},
      {ILLUMINANT_F11, OBSERVER_2_DEG, 1.00963095, 0.64352233},
      {ILLUMINANT_A, OBSERVER_10_DEG, 1.1114, 0.352},
      {ILLUMINANT_C, OBSERVER_10_DEG, 0.9729, 1.1614},
      {ILLUMINANT_D50, OBSERVER_10_DEG, 0.9672, 0.8143},
      {ILLUMINANT_D55, OBSERVER_10_DEG, 0.958, 0.9093},
      {ILLUMINANT_D65, OBSERVER_10_DEG, 0.9481, 1.0732},
      {ILLUMINANT_F2, OBSERVER_10_DEG, 1.0328, 0.6903},
      {ILLUMINANT_F7, OBSERVER_10_DEG, 0.9579, 1.0769},
      {ILLUMINANT_F11, OBSERVER_10_DEG, 1.0386, 0.6561},
  };
  for (const Case& c : cases) {
    const ColorIlluminantObserver pair(c.illuminant, c.observer);
    const ColorXYZ white = pair.getIlluminantXYZ();
    EXPECT_EQ(c.X, white.X) << pair.getIlluminantName() << "/" << pair.getObserverName();
    // Every white point is normalized to Y = 1 and carries the pair it was asked for.
    EXPECT_EQ(1.0, white.Y);
    EXPECT_EQ(c.Z, white.Z) << pair.getIlluminantName() << "/" << pair.getObserverName();
    EXPECT_TRUE(white.illuminantObserver == pair);
  }
}

// getIlluminantXYZ throws a const char*, not a std::exception, so the test catches that type.
TEST(ColorIlluminantObserver, WhitePointRefusesFieldsWrittenOutOfRange) {
  ColorIlluminantObserver pair;
  // With a valid D65 illuminant, only the observer is wrong, so the observer message is expected.
  pair.observer = observer(2);
  try {
    pair.getIlluminantXYZ();
    FAIL() << "no throw";
  } catch (const char* text) {
    EXPECT_STREQ("Not a valid observer type", text);
  }
  for (int bad : {8, -1}) {
    // Reset before each iteration so the observer is valid again and only the illuminant can fail.
    pair = ColorIlluminantObserver();
    pair.illuminant = illuminant(bad);
    try {
      pair.getIlluminantXYZ();
      FAIL() << "no throw for " << bad;
    } catch (const char* text) {
      EXPECT_STREQ("Not a valid illuminant type", text);
    }
  }
}
