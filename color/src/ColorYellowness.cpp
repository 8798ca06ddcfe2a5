/*
 * Holds one yellowness index with its illuminant and observer; it scales by 100 and compares to a
 * reference by plain subtraction.
 */
#include "huemetry/ColorYellowness.h"

namespace huemetry {

ColorYellowness ColorYellowness::toNormalizedYellowness() const {
  return ColorYellowness(yellowness / 100, illuminantObserver);
}

ColorGeneric ColorYellowness::toGeneric() const { return ColorGeneric(yellowness, 0, 0); }

double ColorYellowness::differenceFromReference(ColorYellowness reference) const {
  return yellowness - reference.yellowness;
}

}  // namespace huemetry
