/*
 * Tests DatabaseItemColorSpaces as sixteen ColorXYZ slots, one for each illuminant/observer pair.
 * They check the starting values, which slot each pair picks, that a stored value keeps its own
 * tag, that copies carry every slot, and that out-of-range pairs are refused. The helpers build
 * pairs from plain ints and compare every coordinate and both parts of the tag.
 */
#include "swatchbank/DatabaseItemColorSpaces.h"

#include <gtest/gtest.h>

#include "krx_testing/swatchbank/DatabaseTestSupport.h"

using huemetry::ColorIlluminantObserver;
using huemetry::ColorXYZ;
using swatchbank::DatabaseItemColorSpaces;

namespace {

// Casts plain ints into the enum types with no range check, so loops and deliberately out-of-range
// numbers can name a pair.
ColorIlluminantObserver pair(int illuminant, int observer) {
  return ColorIlluminantObserver(static_cast<huemetry::IlluminantType>(illuminant),
                                 static_cast<huemetry::ObserverType>(observer));
}

// EXPECT_EQ compares the doubles exactly, which holds here because every value is stored and read
// back unchanged.
void expectXYZ(const ColorXYZ& expected, const ColorXYZ& actual) {
  EXPECT_EQ(expected.X, actual.X);
  EXPECT_EQ(expected.Y, actual.Y);
  EXPECT_EQ(expected.Z, actual.Z);
  EXPECT_EQ(expected.illuminantObserver.illuminant, actual.illuminantObserver.illuminant);
  EXPECT_EQ(expected.illuminantObserver.observer, actual.illuminantObserver.observer);
}

}  // namespace

TEST(DatabaseItemColorSpaces, StartsWithZeroTaggedD65TwoDegreeInEverySlot) {
  const DatabaseItemColorSpaces spaces;
  const ColorXYZ zeroD65(0, 0, 0, pair(huemetry::ILLUMINANT_D65, huemetry::OBSERVER_2_DEG));
  // Eight illuminants times two observers reach all sixteen slots.
  for (int illuminant = 0; illuminant < 8; ++illuminant) {
    for (int observer = 0; observer < 2; ++observer) {
      SCOPED_TRACE(testing::Message() << "pair " << illuminant << "/" << observer);
      expectXYZ(zeroD65, spaces.getColorSpace(pair(illuminant, observer)));
    }
  }
}

// The slot is illuminant * 2 + observer, counted by hand from the illuminant order A, C, D50,
// D55, D65, F2, F7, F11 and the observer order 2, 10 degree.
TEST(DatabaseItemColorSpaces, StoresEachPairInItsOwnSlot) {
  const struct {
    huemetry::IlluminantType illuminant;
    huemetry::ObserverType observer;
    unsigned slot;
  } cases[] = {
      {huemetry::ILLUMINANT_A, huemetry::OBSERVER_2_DEG, 0},
      {huemetry::ILLUMINANT_A, huemetry::OBSERVER_10_DEG, 1},
      {huemetry::ILLUMINANT_D65, huemetry::OBSERVER_2_DEG, 8},
      {huemetry::ILLUMINANT_D65, huemetry::OBSERVER_10_DEG, 9},
      {huemetry::ILLUMINANT_F11, huemetry::OBSERVER_10_DEG, 15},
  };
  for (const auto& c : cases) {
    DatabaseItemColorSpaces spaces;
    // The Y of 2.5 marks the written slot; every other slot must still read the 0.0 it started
    // with.
    const ColorXYZ value(1.5, 2.5, 3.5, pair(c.illuminant, c.observer));
    spaces.setColorSpace(value, pair(c.illuminant, c.observer));
    for (unsigned slot = 0; slot < 16; ++slot) {
      // For example, D65 (index 4) with the 10 degree observer (index 1) gives 4 * 2 + 1 = 9.
      EXPECT_EQ(slot == c.slot ? 2.5 : 0.0, spaces.spaces[slot].Y) << "slot " << slot;
    }
  }
}

// The stored value keeps its own tag; the pair given to the store chooses the slot.
TEST(DatabaseItemColorSpaces, KeepsTheValuesOwnTag) {
  DatabaseItemColorSpaces spaces;
  const ColorXYZ taggedC2(41.2, 21.3, 1.9, pair(huemetry::ILLUMINANT_C, huemetry::OBSERVER_2_DEG));
  spaces.setColorSpace(taggedC2, pair(huemetry::ILLUMINANT_F2, huemetry::OBSERVER_10_DEG));
  expectXYZ(taggedC2,
            spaces.getColorSpace(pair(huemetry::ILLUMINANT_F2, huemetry::OBSERVER_10_DEG)));
  // The slot that matches the value's own tag stays untouched, equal to a default ColorXYZ.
  expectXYZ(ColorXYZ(),
            spaces.getColorSpace(pair(huemetry::ILLUMINANT_C, huemetry::OBSERVER_2_DEG)));
}

TEST(DatabaseItemColorSpaces, CopiesAllSixteenSlots) {
  DatabaseItemColorSpaces source;
  for (unsigned slot = 0; slot < 16; ++slot) {
    // The tag (slot % 8, slot % 2) differs from the pair (slot / 2, slot % 2) that picks the slot,
    // so tags must survive the copy on their own; slot 11 holds tag 3/1 under pair 5/1.
    source.setColorSpace(ColorXYZ(slot, slot + 0.5, -1.0 * slot, pair(slot % 8, slot % 2)),
                         pair(slot / 2, slot % 2));
  }
  DatabaseItemColorSpaces assigned;
  // Assignment and copy construction are both checked against every slot.
  assigned = source;
  const DatabaseItemColorSpaces constructed(source);
  for (unsigned slot = 0; slot < 16; ++slot) {
    SCOPED_TRACE(testing::Message() << "slot " << slot);
    expectXYZ(source.spaces[slot], assigned.spaces[slot]);
    expectXYZ(source.spaces[slot], constructed.spaces[slot]);
  }
}

// A pair written directly out of range has no slot: refused rather than read or written
// outside the object.
TEST(DatabaseItemColorSpaces, RefusesAPairWithoutSlot) {
  DatabaseItemColorSpaces spaces;
  const struct {
    int illuminant;
    int observer;
  } outOfRange[] = {{8, 0}, {-1, 0}, {0, 2}, {0, -1}};
  for (const auto& c : outOfRange) {
    ColorIlluminantObserver bad;
    bad.illuminant = static_cast<huemetry::IlluminantType>(c.illuminant);
    bad.observer = static_cast<huemetry::ObserverType>(c.observer);
    // errorOf runs the call and returns the message of the error it raised; get and set must both
    // give this one.
    EXPECT_EQ("Not a valid parameter",
              swatchbank_test::errorOf([&] { spaces.getColorSpace(bad); }));
    EXPECT_EQ("Not a valid parameter",
              swatchbank_test::errorOf([&] { spaces.setColorSpace(ColorXYZ(), bad); }));
  }
}
