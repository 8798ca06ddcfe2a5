/*
 * Opens a raw pseudo-terminal pair: the constructor takes a master, unlocks it, opens its slave by
 * name, sets both ends raw and makes the master non-blocking. On any failure it closes what it
 * already opened and rethrows. close() marks both descriptors -1, so a later close() or the
 * destructor does nothing more.
 */
#include "PseudoTerminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace krx520_emulator {
namespace {

[[noreturn]] void throwSystemError(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void makeRaw(int descriptor, const char* what) {
  termios settings{};
  if (tcgetattr(descriptor, &settings) != 0) throwSystemError(what);
  cfmakeraw(&settings);
  // One byte is enough and no inter-byte timer runs, so a read returns as soon as any byte is
  // there.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (tcsetattr(descriptor, TCSANOW, &settings) != 0) throwSystemError(what);
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  try {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) throwSystemError("posix_openpt");
    if (grantpt(master_) != 0) throwSystemError("grantpt");
    if (unlockpt(master_) != 0) throwSystemError("unlockpt");
    char name[128];
    // ptsname_r answers an error number, so that number is thrown rather than errno.
    if (const int error = ptsname_r(master_, name, sizeof name))
      throw std::system_error(error, std::generic_category(), "ptsname_r");
    slavePath_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) throwSystemError("open pseudo-terminal slave");
    // Raw on both ends before any byte moves, so that nothing is echoed or translated.
    makeRaw(slave_, "raw mode of the slave");
    makeRaw(master_, "raw mode of the master");
    const int flags = fcntl(master_, F_GETFL);
    if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0)
      throwSystemError("non-blocking master");
  } catch (...) {
    close();
    throw;
  }
}

PseudoTerminal::~PseudoTerminal() { close(); }

void PseudoTerminal::close() {
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  master_ = -1;
  slave_ = -1;
}

}  // namespace krx520_emulator
