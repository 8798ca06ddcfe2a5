/*
 * Holds a black and a white ADC measure plus a dateTime that both constructors default-construct.
 */
#include "huemetry/TargetMeasures.h"

namespace huemetry {

TargetMeasures::TargetMeasures() : black(), white(), dateTime() {}

TargetMeasures::TargetMeasures(ColorADC blackMeasure, ColorADC whiteMeasure)
    : black(blackMeasure), white(whiteMeasure), dateTime() {}

}  // namespace huemetry
