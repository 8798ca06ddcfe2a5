// Button gestures of the device object: button frames from the emulated device's schedule,
// read in periods of 200 ms and turned into an answer or an error by the gesture table.

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <functional>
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

// Runs the two waits at the same time, the second on a thread of its own: the first is to
// answer a click, the second a double click.
void expectClickAndDoubleClickAtOnce(const std::function<Outcome()>& click,
                                     const std::function<Outcome()>& doubleClick) {
  Outcome second{};
  std::thread other([&] { second = doubleClick(); });
  const Outcome first = click();
  other.join();
  EXPECT_EQ(2, first.answer) << "a click";
  EXPECT_EQ(3, second.answer) << "a double click";
}

// Processor time the calling thread has used so far.
long long threadProcessorMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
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

// Frames that came while no wait ran are replayed by the times they came: a gap of a period
// (200 ms) or more after the frame last taken is a quiet period, which ends the wait and leaves
// the later frames for the next wait; while idle, a gap counts nothing. The gaps here are 20 ms
// or 500 ms, far from a period on either side.
TEST_F(ButtonGesture, KeptFramesReplayByTheTimesTheyCame) {
  constexpr auto kShort = 20ms;
  constexpr auto kLong = 500ms;
  struct Move {
    unsigned button;
    unsigned state;
    std::chrono::milliseconds after;  // the move before it, or the start
  };
  struct Wait {
    int button;
    unsigned timeoutMs;
    Outcome outcome;
  };
  struct Case {
    const char* what;
    std::vector<Move> moves;
    std::vector<Wait> waits;
  };
  const Case cases[] = {
      {"a long press: down, then up 500 ms later",
       {{1, kDown, kShort}, {1, kUp, kLong}},
       {{1, 1000, {0, -1}}, {1, 1000, {1, -1}}}},
      {"two clicks 500 ms apart",
       {{1, kDown, kShort}, {1, kUp, kShort}, {1, kDown, kLong}, {1, kUp, kShort}},
       {{1, 1000, {2, -1}}, {1, 1000, {2, -1}}}},
      {"a double click",
       {{1, kDown, kShort}, {1, kUp, kShort}, {1, kDown, kShort}, {1, kUp, kShort}},
       {{1, 1000, {3, -1}}}},
      {"a second down held 500 ms",
       {{1, kDown, kShort}, {1, kUp, kShort}, {1, kDown, kShort}, {1, kUp, kLong}},
       {{1, 1000, {-1, 12}}, {1, 1000, {1, -1}}}},
      {"a long press of button 2 around a click of button 0",
       {{2, kDown, kShort}, {0, kDown, kShort}, {0, kUp, kShort}, {2, kUp, kLong}},
       {{0, 1000, {2, -1}}, {2, 1000, {0, -1}}, {2, 1000, {1, -1}}}},
      // One period: the period that takes the down uses the count up, as it does live.
      {"a click, waited for one period at a time",
       {{1, kDown, kShort}, {1, kUp, kShort}},
       {{1, 0, {0, -1}}, {1, 0, {1, -1}}}},
  };
  connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Watchdog watchdog(c.what, 20s);
    for (const Move& m : c.moves) emulator.scheduleButton(m.button, m.state, m.after);
    // No wait runs while they come.
    ASSERT_TRUE(eventually([&] { return device->untakenButtonFrames().size() == c.moves.size(); }));
    for (const Wait& w : c.waits) {
      const Outcome got = waitFor(*device, w.button, w.timeoutMs);
      EXPECT_EQ(w.outcome.answer, got.answer) << "button " << w.button;
      EXPECT_EQ(w.outcome.code, got.code) << "button " << w.button;
    }
    EXPECT_TRUE(device->untakenButtonFrames().empty());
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

// Frames of another button, the event set by another object, and frames of another button
// left from before the wait end no period early: an idle wait lasts its whole time-out.
TEST_F(ButtonGesture, OtherButtonsAndObjectsEndNoPeriodEarly) {
  connect();
  krx_platform::NamedEvent event("ButtonStateChanged");
  struct Case {
    const char* what;
    std::function<void()> before;
    unsigned timeoutMs;
    long long atLeastMs;
  };
  const Case cases[] = {
      {"button 2 goes down and up during the wait",
       [&] {
         press({kDown, kUp}, 2);
       },
       1000, 1000},
      {"button 2's frames are there before the wait",
       [&] {
         press({kDown, kUp}, 2);
         ASSERT_TRUE(eventually([&] { return event.isSet(); }));
       },
       399, 200},
      {"another object sets the event", [&] { event.set(); }, 0, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    const auto start = Clock::now();
    EXPECT_EQ(13, waitFor(*device, 1, c.timeoutMs).code);
    EXPECT_GE(millisecondsSince(start), c.atLeastMs);
  }
}

// An application that waits for button 1 again and again after a press of button 2: its one
// wait fills the 2 s, asleep.
TEST_F(ButtonGesture, AWaitAfterAnotherButtonsPressSleeps) {
  connect();
  krx_platform::NamedEvent event("ButtonStateChanged");
  press({kDown, kUp}, 2);
  ASSERT_TRUE(eventually([&] { return event.isSet(); }));
  const long long processorBefore = threadProcessorMilliseconds();
  const auto start = Clock::now();
  int waits = 0;
  while (millisecondsSince(start) < 2000) {
    EXPECT_EQ(13, waitFor(*device, 1, 2000).code);
    ++waits;
  }
  EXPECT_EQ(1, waits);
  EXPECT_LT(threadProcessorMilliseconds() - processorBefore, 100);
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

// Frames received by one object are that object's: another object's wait sees only the event,
// and the frames stay for the object that received them, in order.
TEST_F(ButtonGesture, EachObjectReadsItsOwnFrames) {
  connect();
  EmulatedDevice secondEmulator;
  KRX520Device second;
  openLine(second, secondEmulator);
  secondEmulator.scheduleButton(1, kDown, 50ms);
  secondEmulator.scheduleButton(1, kUp, 30ms);
  const auto start = Clock::now();
  EXPECT_EQ(13, waitFor(*device, 1, 1000).code);
  EXPECT_GE(millisecondsSince(start), 1000);
  EXPECT_EQ(2, waitFor(second, 1, 1000).answer);
}

// Two objects of one process, each waiting for its own button at the same time: each one's
// frames wake both waits, and each wait reads its own object's frames.
TEST_F(ButtonGesture, TwoObjectsWaitingAtOnceEachGetTheirOwnGesture) {
  connect();
  EmulatedDevice secondEmulator;
  KRX520Device second;
  openLine(second, secondEmulator);
  press({kDown, kUp}, 0);
  for (unsigned state : {kDown, kUp, kDown, kUp}) secondEmulator.scheduleButton(1, state, 30ms);
  expectClickAndDoubleClickAtOnce([&] { return waitFor(*device, 0, 1000); },
                                  [&] { return waitFor(second, 1, 1000); });
}

// Two threads on one object waiting for different buttons at the same time: each wait takes
// only its own button's frames, which come interleaved.
TEST_F(ButtonGesture, TwoThreadsOnOneObjectEachGetTheirOwnButtonsFrames) {
  connect();
  struct Move {
    unsigned button, state;
  };
  for (const Move m :
       {Move{0, kDown}, Move{1, kDown}, Move{0, kUp}, Move{1, kUp}, Move{1, kDown}, Move{1, kUp}}) {
    emulator.scheduleButton(m.button, m.state, 20ms);
  }
  expectClickAndDoubleClickAtOnce([&] { return waitFor(*device, 0, 1000); },
                                  [&] { return waitFor(*device, 1, 1000); });
}

// Another process sets the event and ends without resetting it: a wait here is not woken for
// good, it lasts its whole time-out.
TEST(ButtonEvent, LeftSetByAProcessThatEnded) {
  useOwnButtonEvent();
  // Open here too, so that the event outlives the other process.
  krx_platform::NamedEvent event("ButtonStateChanged");
  // Forked before this process starts any thread.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      krx_platform::NamedEvent theirs("ButtonStateChanged");
      theirs.set();
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(event.isSet());

  EmulatedDevice emulator;
  KRX520Device device;
  openLine(device, emulator);
  const auto start = Clock::now();
  EXPECT_EQ(13, waitFor(device, 1, 1000).code);
  EXPECT_GE(millisecondsSince(start), 1000);
}

}  // namespace
}  // namespace krx520_device_test
