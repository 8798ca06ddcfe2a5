#include "platform/NamedEvent.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace krx_platform {

namespace {

// The event is one 32-bit word in shared memory: bit 0 tells whether it is set, bits 1 to 31
// count the sets. A waiter wakes on either: a set followed at once by a reset still releases
// everyone who was waiting, as a manual-reset event does. There is no lock in shared memory,
// so a process that dies at any point leaves the event usable by the others.
using Word = std::atomic<std::uint32_t>;
static_assert(Word::is_always_lock_free && sizeof(Word) == sizeof(std::uint32_t),
              "the futex calls see the atomic as a plain 32-bit word");

constexpr std::uint32_t kSetBit = 1;
constexpr std::size_t kMaxNameLength = 100;

std::uint32_t generationOf(std::uint32_t word) { return word >> 1; }

[[noreturn]] void throwSystemError(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void checkName(const std::string& name, const char* what) {
  bool valid = !name.empty() && name.size() <= kMaxNameLength;
  for (char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    valid = valid && allowed;
  }
  if (!valid) {
    throw std::invalid_argument(std::string("named event: not a valid ") + what + " \"" + name +
                                "\" (1 to 100 letters, digits, '_', '-' or '.')");
  }
}

Word& wordAt(void* shared) { return *static_cast<Word*>(shared); }

std::uint32_t* rawWordAt(void* shared) { return static_cast<std::uint32_t*>(shared); }

// Shared futex calls: the word lives in a shared mapping, so waiters in other processes are
// found by the page, not by this process's address.
long futexWait(void* shared, std::uint32_t expected, const timespec* relative) {
  return syscall(SYS_futex, rawWordAt(shared), FUTEX_WAIT, expected, relative, nullptr, 0);
}

void futexWakeAll(void* shared) {
  syscall(SYS_futex, rawWordAt(shared), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

void lockOrThrow(int fd, int operation, const std::string& name) {
  while (flock(fd, operation) != 0) {
    if (errno != EINTR) throwSystemError("named event " + name + ": lock");
  }
}

std::mutex scopeMutex;
std::string currentScope;

}  // namespace

void setNamedEventScope(const std::string& scope) {
  if (!scope.empty()) checkName(scope, "scope");
  std::lock_guard<std::mutex> lock(scopeMutex);
  currentScope = scope;
}

std::string NamedEvent::systemNameOf(const std::string& name) {
  checkName(name, "name");
  std::string systemName = "/krx." + std::to_string(geteuid()) + ".";
  {
    std::lock_guard<std::mutex> lock(scopeMutex);
    if (!currentScope.empty()) systemName += currentScope + ".";
  }
  return systemName + name;
}

NamedEvent::NamedEvent(const std::string& name) : systemName_(systemNameOf(name)) {
  // Every process holds a shared lock on the object while it has the event open, so the one
  // that finds no other holder knows the event is new to everyone, and the last one out can
  // remove it. An object removed between our open and our lock is stale: open again.
  for (;;) {
    const int fd = shm_open(systemName_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throwSystemError("named event " + systemName_ + ": open");
    try {
      struct stat st {};
      if (fstat(fd, &st) != 0) throwSystemError("named event " + systemName_ + ": status");
      if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        throw std::system_error(
            EACCES, std::generic_category(),
            "named event " + systemName_ + " belongs to another user or is open to others");
      }
      const bool alone = flock(fd, LOCK_EX | LOCK_NB) == 0;
      if (!alone) lockOrThrow(fd, LOCK_SH, systemName_);
      if (fstat(fd, &st) != 0) throwSystemError("named event " + systemName_ + ": status");
      if (st.st_nlink == 0) {
        ::close(fd);
        continue;
      }
      if (st.st_size < static_cast<off_t>(sizeof(Word)) && ftruncate(fd, sizeof(Word)) != 0) {
        throwSystemError("named event " + systemName_ + ": size");
      }
      if (alone) {
        // Maybe left behind by a process that died with it open: start afresh, not set.
        const std::uint32_t notSet = 0;
        if (pwrite(fd, &notSet, sizeof notSet, 0) != static_cast<ssize_t>(sizeof notSet)) {
          throwSystemError("named event " + systemName_ + ": reset");
        }
        lockOrThrow(fd, LOCK_SH, systemName_);
      }
      void* shared = mmap(nullptr, sizeof(Word), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      if (shared == MAP_FAILED) throwSystemError("named event " + systemName_ + ": map");
      fd_ = fd;
      shared_ = shared;
      return;
    } catch (...) {
      ::close(fd);
      throw;
    }
  }
}

NamedEvent::~NamedEvent() {
  munmap(shared_, sizeof(Word));
  // The last holder removes the name; anyone who opened it meanwhile sees it removed once it
  // has its lock, and opens anew.
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    shm_unlink(systemName_.c_str());
  }
  ::close(fd_);
}

void NamedEvent::set() {
  Word& word = wordAt(shared_);
  std::uint32_t current = word.load();
  for (;;) {
    if ((current & kSetBit) != 0) return;  // already set: its waiters have been woken
    const std::uint32_t next = (current + 2) | kSetBit;
    if (word.compare_exchange_weak(current, next)) break;
  }
  futexWakeAll(shared_);
}

void NamedEvent::reset() { wordAt(shared_).fetch_and(~kSetBit); }

bool NamedEvent::isSet() const { return (wordAt(shared_).load() & kSetBit) != 0; }

bool NamedEvent::wait(std::uint32_t timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const Word& word = wordAt(shared_);
  const std::uint32_t start = word.load();
  if ((start & kSetBit) != 0) return true;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::uint32_t seen = start;
  for (;;) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return false;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec relative{static_cast<time_t>(ns / 1000000000),
                            static_cast<long>(ns % 1000000000)};
    // A wake-up, a changed word, a signal or the end of the time: look at the word in each case.
    futexWait(shared_, seen, &relative);
    seen = word.load();
    if ((seen & kSetBit) != 0 || generationOf(seen) != generationOf(start)) return true;
  }
}

}  // namespace krx_platform
