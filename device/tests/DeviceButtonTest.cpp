// Button gestures of the device object: button frames from the emulated device's schedule,
// read in periods of 200 ms and turned into an answer or an error by the gesture table.

#include <atomic>
#include <thread>
#include <vector>

#include "krx_testing/krx520_device_library/DeviceTestSupport.h"
#include "platform/NamedEvent.h"

namespace krx520_device_test {
namespace {

constexpr unsigned kDown = 0;
constexpr unsigned kUp = 1;

// What a wait ends with: an answer, or an error code.
struct Outcome {
  int answer;
  int code;
};

Outcome waitFor(KRX520Device& device, int button, unsigned timeoutMs) {
  try {
    return {device.waitButtonEvent(button, timeoutMs), -1};
  } catch (const KRX520Exception& e) {
    return {-1, e.code};
  }
}

class ButtonGesture : public DeviceOnEmulator {
 protected:
  // Button 1 moves to each state in turn, 30 ms apart: well within a period of 200 ms.
  void press(const std::vector<unsigned>& states, unsigned button = 1) {
    for (unsigned state : states) emulator.scheduleButton(button, state, 30ms);
  }
};

TEST_F(ButtonGesture, TheGestureTable) {
  struct Case {
    const char* gesture;
    std::vector<unsigned> states;
    unsigned timeoutMs;
    Outcome outcome;
  };
  const Case cases[] = {
      {"long press", {kDown}, 1000, {0, -1}},
      {"click", {kDown, kUp}, 1000, {2, -1}},
      {"double click", {kDown, kUp, kDown, kUp}, 1000, {3, -1}},
      {"up while idle", {kUp}, 1000, {1, -1}},
      {"down, down", {kDown, kDown}, 1000, {-1, 10}},
      {"down, up, up", {kDown, kUp, kUp}, 1000, {-1, 9}},
      {"down, up, down, quiet", {kDown, kUp, kDown}, 1000, {-1, 12}},
      {"down, up, down, down", {kDown, kUp, kDown, kDown}, 1000, {-1, 12}},
      // Anything but up counts as down while idle, anything but down as up after a down.
      {"7 then 7", {7, 7}, 1000, {2, -1}},
      // One period only: the period that brings the down uses the count up.
      {"down in one period", {kDown}, 399, {0, -1}},
  };
  connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gesture);
    press(c.states);
    const Outcome got = waitFor(*device, 1, c.timeoutMs);
    EXPECT_EQ(c.outcome.answer, got.answer);
    EXPECT_EQ(c.outcome.code, got.code);
    // Frames the wait left behind (after an error) are not the next gesture's.
    while (waitFor(*device, 1, 0).code != 13) {
    }
  }
}

TEST_F(ButtonGesture, NoFrameTimesOutAfterEveryPeriod) {
  connect();
  struct Case {
    unsigned timeoutMs;
    long long periods;
  };
  for (const Case c : {Case{0, 1}, Case{399, 1}, Case{1000, 5}}) {
    SCOPED_TRACE(c.timeoutMs);
    const auto start = Clock::now();
    EXPECT_EQ(13, waitFor(*device, 1, c.timeoutMs).code);
    EXPECT_GE(millisecondsSince(start), 200 * c.periods);
  }
}

// Frames of button 2 leave the event set: the remaining periods pass at once.
TEST_F(ButtonGesture, OtherButtonsFramesPassThePeriods) {
  connect();
  press({kDown, kUp}, 2);
  const auto start = Clock::now();
  EXPECT_EQ(13, waitFor(*device, 1, 20000).code);
  EXPECT_LT(millisecondsSince(start), 10000);
}

// Register replies between the button frames are never read as button states: register 1 of
// module 1 holding 0 reads like "button 1 went down".
TEST_F(ButtonGesture, RegisterRepliesBetweenButtonFrames) {
  connect();
  emulator.setRegister(1, 1, 0);
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) device->readRegister(Register(1, 1, 0), 1000);
  });
  emulator.scheduleButton(1, kDown, 30ms);
  emulator.scheduleButton(1, kUp, 100ms);
  const Outcome got = waitFor(*device, 1, 1000);
  done = true;
  reader.join();
  EXPECT_EQ(2, got.answer);
}

// Another object (here the event itself) sets the event with no frame of this object behind
// it: the periods pass at once, and the event stays set for whoever it is meant for.
TEST_F(ButtonGesture, AnEventSetByAnotherObject) {
  connect();
  krx_platform::NamedEvent event("ButtonStateChanged");
  event.set();
  const auto start = Clock::now();
  EXPECT_EQ(13, waitFor(*device, 1, 20000).code);
  EXPECT_LT(millisecondsSince(start), 10000);
  EXPECT_TRUE(event.isSet());
}

// Frames received by one object are that object's: another object's wait sees only the event,
// and the frames stay for the object that received them, in order.
TEST_F(ButtonGesture, EachObjectReadsItsOwnFrames) {
  connect();
  EmulatedDevice secondEmulator;
  KRX520Device second;
  second.port().setPort(secondEmulator.portName());
  second.port().open();
  second.startPollThread();
  secondEmulator.scheduleButton(1, kDown, 50ms);
  secondEmulator.scheduleButton(1, kUp, 30ms);
  EXPECT_EQ(13, waitFor(*device, 1, 1000).code);
  EXPECT_EQ(2, waitFor(second, 1, 1000).answer);
}

}  // namespace
}  // namespace krx520_device_test
