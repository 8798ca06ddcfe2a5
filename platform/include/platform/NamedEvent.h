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
  // The scope set with setNamedEventScope, when there is one, joins the system name.
  //
  // Names are 1 to 100 letters, digits, '_', '-' or '.'; others throw std::invalid_argument.
  // A failure of the system throws std::system_error.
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

  // The shared-memory name under which the system keeps the event `name` in the current scope
  // (for diagnostics).
  static std::string systemNameOf(const std::string& name);

 private:
  int fd_ = -1;
  void* shared_ = nullptr;
  std::string systemName_;
};

// Sets the scope that joins the system name of every event this copy of the platform layer
// opens from now on, so that programs run side by side (tests) each get their own events;
// events already open keep theirs. An empty scope brings back the user's one set of events.
// A scope takes the characters of a name; others throw std::invalid_argument and change nothing.
// Each library links a copy of its own, so a library that opens events offers its tests a way
// to reach its copy's setter.
void setNamedEventScope(const std::string& scope);

}  // namespace krx_platform
