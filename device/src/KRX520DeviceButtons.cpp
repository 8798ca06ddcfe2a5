// Button gestures: the button frames of one button, read in periods of 200 ms by the times they
// came, turned into a long press, a click, a double click or an error.

#include <algorithm>
#include <chrono>

#include "KRX520Device.h"
#include "KRX520ErrorCodes.h"
#include "krx520_device_library/KRX520Exception.h"

namespace KRX520DeviceMain {

using Clock = std::chrono::steady_clock;
using KRX520Exceptions::KRX520Exception;
namespace codes = KRX520Exceptions;

namespace {

constexpr unsigned kPeriodMs = 200;
constexpr std::uint32_t kDown = 0;
constexpr std::uint32_t kUp = 1;

enum class Gesture { Idle, Down, DownUp, DownUpDown };

// What a wait answers when it ends in `state` without a further frame of its button: a quiet
// period after the button moved, or every period used up.
int endOfWait(Gesture state) {
  switch (state) {
    case Gesture::Idle:
      throw KRX520Exception(codes::BUTTON_EVENT_TIMEOUT);
    case Gesture::Down:
      return 0;  // a long press
    case Gesture::DownUp:
      return 2;  // one click
    case Gesture::DownUpDown:
      break;
  }
  throw KRX520Exception(codes::UNATTENDED_SECOND_DOWN);
}

}  // namespace

bool KRX520Device::takeButtonFrame(int button, Clock::time_point end, KeptButtonFrame& taken) {
  std::lock_guard<std::mutex> lock(responseMutex);
  // A negative button number is no address of the wire's 16 bits.
  const auto ofTheButton = [button](const KeptButtonFrame& kept) {
    return button >= 0 && kept.frame.address == static_cast<std::uint32_t>(button);
  };
  const auto kept = std::find_if(buttonFrames.begin(), buttonFrames.end(), ofTheButton);
  if (kept == buttonFrames.end()) {
    // The event was set for another button, another object or another process, or is left
    // set by one: reset, it wakes this wait again only for a new frame. The polling step sets
    // it under this lock, so no frame of this object comes between the look and the reset.
    buttonEvent.reset();
    return false;
  }
  // A frame that came after the period is the next period's, or the next wait's.
  if (kept->arrived >= end) return false;
  taken = *kept;
  buttonFrames.erase(kept);
  return true;
}

bool KRX520Device::buttonFrameWithin(int button, Clock::time_point end, KeptButtonFrame& taken) {
  for (;;) {
    // The object's end is looked at after every wake, and no sleep is longer than a period:
    // setting the shared event to wake this wait would wake every waiter of every object and
    // process.
    if (ending.load()) throw KRX520Exception(codes::BUTTON_EVENT_TIMEOUT);
    // Looked at after every wake and once more when the period is over: another waiter may
    // have reset the event after this object's frame set it.
    if (takeButtonFrame(button, end, taken)) return true;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return false;
    buttonEvent.wait(static_cast<std::uint32_t>(left.count()));
  }
}

std::vector<int> KRX520Device::untakenButtonFrames() {
  std::lock_guard<std::mutex> lock(responseMutex);
  std::vector<int> buttons;
  for (const KeptButtonFrame& kept : buttonFrames) {
    buttons.push_back(static_cast<int>(kept.frame.address));
  }
  return buttons;
}

int KRX520Device::waitButtonEvent(int button, unsigned timeoutMs) {
  const unsigned periods = std::max(1u, timeoutMs / kPeriodMs);
  unsigned counted = 0;
  Gesture state = Gesture::Idle;
  Clock::time_point lastArrived{};
  for (;;) {
    // While idle a period is the next 200 ms, and a frame kept from before the wait is taken
    // however old: the gesture starts with it. Once the button has moved, the period is the
    // 200 ms after the frame last taken came, so that kept frames replay with the gaps that
    // were between them, and a gap that passed while no wait ran is a quiet period as well.
    const Clock::time_point end = (state == Gesture::Idle ? Clock::now() : lastArrived) +
                                  std::chrono::milliseconds(kPeriodMs);
    KeptButtonFrame taken;
    if (!buttonFrameWithin(button, end, taken)) {
      // A quiet period, whatever else set the event meanwhile.
      if (state != Gesture::Idle) return endOfWait(state);
      ++counted;
    } else {
      lastArrived = taken.arrived;
      const std::uint32_t value = taken.frame.value;
      // The test of each state is exactly this: in idle anything but up counts as down, in
      // down anything but down counts as up.
      switch (state) {
        case Gesture::Idle:
          if (value == kUp) return 1;
          state = Gesture::Down;
          break;
        case Gesture::Down:
          if (value == kDown) throw KRX520Exception(codes::UNATTENDED_FIRST_DOWN);
          state = Gesture::DownUp;
          break;
        case Gesture::DownUp:
          if (value == kUp) throw KRX520Exception(codes::UNATTENDED_FIRST_UP);
          state = Gesture::DownUpDown;
          break;
        case Gesture::DownUpDown:
          if (value == kDown) throw KRX520Exception(codes::UNATTENDED_SECOND_DOWN);
          return 3;  // a double click
      }
      // The period that brought the frame is the first of the new state's count.
      counted = 1;
    }
    if (counted >= periods) return endOfWait(state);
  }
}

}  // namespace KRX520DeviceMain
