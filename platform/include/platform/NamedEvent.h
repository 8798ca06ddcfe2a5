#pragma once
// A manual-reset event that every process of the same user opens by one name: it stays set
// until reset, and setting it wakes every thread waiting on it in every such process. It takes
// the place of the system-wide named event the device objects share for button presses.

#include <cstdint>
#include <string>

namespace krx_platform {

class NamedEvent {
 public:
  // Opens the event `name`, creating it not set when no process of this user has it open.
  // The event is private to the user: its system name carries the user id and only the user
  // may open it; one that another user planted under that name is refused.
  //
  // When the environment variable KRX_NAMED_EVENT_SCOPE is set, its value joins the system
  // name, so that programs run side by side (tests) each get their own events.
  //
  // Names and scopes are 1 to 100 letters, digits, '_', '-' or '.'; others throw
  // std::invalid_argument. A failure of the system throws std::system_error.
  explicit NamedEvent(const std::string& name);
  ~NamedEvent();
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;

  void set();
  void reset();
  bool isSet() const;
  // Waits up to `timeoutMs` milliseconds for the event; true when it is set, or was set at some
  // moment of the wait (even if reset again since), false when the time ran out.
  bool wait(std::uint32_t timeoutMs);

  // The shared-memory name under which the system keeps the event `name` (for diagnostics).
  static std::string systemNameOf(const std::string& name);

 private:
  int fd_ = -1;
  void* shared_ = nullptr;
  std::string systemName_;
};

}  // namespace krx_platform
