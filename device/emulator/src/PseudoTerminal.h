#pragma once

#include <string>

namespace krx520_emulator {

// A pseudo-terminal pair in raw mode: the host opens the slave path as its serial port, the
// device speaks on the master end. The pair keeps a slave descriptor of its own open, so that
// the host may close and reopen the port without the master seeing a hang-up.
class PseudoTerminal {
 public:
  // Throws std::system_error when the system gives no pseudo-terminal.
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& slavePath() const { return slavePath_; }
  // Non-blocking; -1 once closed.
  int masterDescriptor() const { return master_; }
  // Drops the line: the host's reads and writes on the slave fail from now on.
  void close();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

}  // namespace krx520_emulator
