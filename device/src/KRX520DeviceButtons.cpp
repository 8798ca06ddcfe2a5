// Button gestures: the button frames of one button, read in periods of 200 ms, turned into a
// long press, a click, a double click or an error.

#include <algorithm>

#include "KRX520Device.h"
#include "KRX520ErrorCodes.h"
#include "krx520_device_library/KRX520Exception.h"

namespace KRX520DeviceMain {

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

KRX520Device::ButtonFrame KRX520Device::takeButtonFrame(int button, std::uint32_t& value) {
  std::lock_guard<std::mutex> lock(responseMutex);
  if (buttonFrames.empty()) return ButtonFrame::None;
  const krx520_device_library::Register frame = buttonFrames.front();
  buttonFrames.pop_front();
  // A negative button number is no address of the wire's 16 bits.
  if (button < 0 || frame.address != static_cast<std::uint32_t>(button)) {
    return ButtonFrame::OtherButton;
  }
  buttonEvent.reset();
  value = frame.value;
  return ButtonFrame::OfTheButton;
}

int KRX520Device::waitButtonEvent(int button, unsigned timeoutMs) {
  const unsigned periods = std::max(1u, timeoutMs / kPeriodMs);
  unsigned counted = 0;
  Gesture state = Gesture::Idle;
  for (;;) {
    // Frames already received are taken without waiting; otherwise the event, which every
    // device object of the user sets for its own button frames, ends the period early.
    std::uint32_t value = 0;
    ButtonFrame taken = takeButtonFrame(button, value);
    bool quiet = false;
    if (taken == ButtonFrame::None) {
      const bool set = buttonEvent.wait(kPeriodMs);
      taken = takeButtonFrame(button, value);
      quiet = !set && taken == ButtonFrame::None;
    }

    if (quiet) {
      if (state != Gesture::Idle) return endOfWait(state);
      ++counted;
    } else if (taken != ButtonFrame::OfTheButton) {
      // Another button, or the event set by another object: the period counts and the event
      // stays set for whoever it is meant for.
      ++counted;
    } else {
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
