/*
 * Gives an illuminant/observer pair its equality, range checks, display names and white-point
 * lookup. The static checks compare the enum's unsigned value with the table counts, and the name
 * getters and getIlluminantXYZ run them before indexing kIlluminantNames, kObserverNames or
 * kWhite.
 */
#include "huemetry/ColorIlluminantObserver.h"

#include <cstdint>

#include "IlluminantWhitePoints.h"

namespace huemetry {

namespace {

// The order must follow IlluminantType's values, since getIlluminantName indexes this array by the
// enum directly.
constexpr const char* kIlluminantNames[white_points::kIlluminantCount] = {
    "A", "C", "D50", "D55", "D65", "F2", "F7", "F11"};
constexpr const char* kObserverNames[white_points::kObserverCount] = {"2", "10"};

}  // namespace

bool ColorIlluminantObserver::operator==(const ColorIlluminantObserver& other) const {
  return illuminant == other.illuminant && observer == other.observer;
}

bool ColorIlluminantObserver::operator!=(const ColorIlluminantObserver& other) const {
  return !(*this == other);
}

bool ColorIlluminantObserver::checkIlluminantInRange(IlluminantType illuminant) {
  // The unsigned cast makes a negative value such as -1 wrap to a large number, so one comparison
  // rejects both ends.
  return static_cast<std::uint32_t>(illuminant) < white_points::kIlluminantCount;
}

bool ColorIlluminantObserver::checkObserverInRange(ObserverType observer) {
  return static_cast<std::uint32_t>(observer) < white_points::kObserverCount;
}

bool ColorIlluminantObserver::checkIlluminantInRange() const {
  return checkIlluminantInRange(illuminant);
}

bool ColorIlluminantObserver::checkObserverInRange() const {
  return checkObserverInRange(observer);
}

const char* ColorIlluminantObserver::getIlluminantName() const {
  return checkIlluminantInRange() ? kIlluminantNames[illuminant] : "UNKNOWN";
}

const char* ColorIlluminantObserver::getObserverName() const {
  return checkObserverInRange() ? kObserverNames[observer] : "UNKNOWN";
}

ColorXYZ ColorIlluminantObserver::getIlluminantXYZ() const {
  if (!checkObserverInRange()) throw "Not a valid observer type";
  // The pair's fields are public: a directly written illuminant must not read past the table.
  if (!checkIlluminantInRange()) throw "Not a valid illuminant type";
  // Rows are observer first, then illuminant; Y is fixed at 1.0, so white[1] is never read.
  const double* white = white_points::kWhite[observer][illuminant];
  return ColorXYZ(white[0], 1.0, white[2], *this);
}

}  // namespace huemetry
