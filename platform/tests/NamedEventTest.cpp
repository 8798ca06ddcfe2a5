// The named manual-reset event, within one process, across threads and across processes.
// Each test uses event names of its own (process id and a counter), so tests run side by side
// never see each other's events.

#include "platform/NamedEvent.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using krx_platform::NamedEvent;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string uniqueName() {
  static int counter = 0;
  return "krx-test." + std::to_string(getpid()) + "." + std::to_string(++counter);
}

long long millisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

bool sharedObjectExists(const std::string& systemName) {
  const int fd = shm_open(systemName.c_str(), O_RDONLY, 0);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// A child process that runs `child` and exits 0 when it answers true. The two share a pipe,
// so each side can tell the other when it is ready.
class ChildProcess {
 public:
  explicit ChildProcess(const std::function<bool(ChildProcess&)>& child) {
    if (pipe(toParent_) != 0 || pipe(toChild_) != 0) throw std::runtime_error("no pipe");
    pid_ = fork();
    if (pid_ == 0) _exit(child(*this) ? 0 : 1);
  }
  ~ChildProcess() {
    for (int fd : {toParent_[0], toParent_[1], toChild_[0], toChild_[1]}) close(fd);
  }
  // One side says it is ready, the other waits for that.
  void tellParent() { tell(toParent_[1]); }
  void tellChild() { tell(toChild_[1]); }
  bool awaitChild() { return await(toParent_[0]); }
  bool awaitParent() { return await(toChild_[0]); }

  // The child's exit status (0 = it succeeded).
  int exitStatus() {
    int status = 0;
    waitpid(pid_, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
  }

 private:
  static void tell(int fd) {
    const char ready = 'r';
    if (write(fd, &ready, 1) != 1) _exit(101);
  }
  static bool await(int fd) {
    char ready = 0;
    return read(fd, &ready, 1) == 1;
  }
  int toParent_[2] = {-1, -1};
  int toChild_[2] = {-1, -1};
  pid_t pid_ = -1;
};

TEST(NamedEvent, StartsNotSetAndStaysSetUntilReset) {
  const std::string name = uniqueName();
  NamedEvent event(name);
  NamedEvent sameEvent(name);
  EXPECT_FALSE(event.isSet());
  EXPECT_FALSE(event.wait(0));

  event.set();
  EXPECT_TRUE(sameEvent.isSet()) << "one event under one name";
  EXPECT_TRUE(sameEvent.wait(0));
  EXPECT_TRUE(sameEvent.wait(0)) << "a wait does not reset it (manual reset)";
  event.set();
  EXPECT_TRUE(event.isSet());

  sameEvent.reset();
  EXPECT_FALSE(event.isSet());
  EXPECT_FALSE(event.wait(0));
  sameEvent.reset();
  EXPECT_FALSE(event.isSet());

  NamedEvent otherEvent(uniqueName());
  event.set();
  EXPECT_FALSE(otherEvent.isSet()) << "another name is another event";
}

TEST(NamedEvent, AWaitRunsOutWhenNothingSetsIt) {
  NamedEvent event(uniqueName());
  const auto start = Clock::now();
  EXPECT_FALSE(event.wait(120));
  EXPECT_GE(millisecondsSince(start), 120);
}

TEST(NamedEvent, ASetWakesEveryWaiterOfEveryObject) {
  const std::string name = uniqueName();
  NamedEvent shared(name);
  constexpr int kWaiters = 6;
  std::atomic<int> woken{0};
  std::atomic<int> started{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < kWaiters; ++i) {
    waiters.emplace_back([&, i] {
      // Half wait on one object shared by threads, half on objects of their own.
      if (i % 2 == 0) {
        ++started;
        if (shared.wait(20000)) ++woken;
      } else {
        NamedEvent own(name);
        ++started;
        if (own.wait(20000)) ++woken;
      }
    });
  }
  while (started < kWaiters) std::this_thread::yield();
  std::this_thread::sleep_for(milliseconds(30));
  const auto start = Clock::now();
  NamedEvent(name).set();
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(kWaiters, woken.load());
  EXPECT_LT(millisecondsSince(start), 10000) << "woken by the set, not by the end of their time";
}

TEST(NamedEvent, ProcessesOfTheSameUserShareTheEvent) {
  const std::string name = uniqueName();
  NamedEvent event(name);

  // The child sets, the parent waits.
  ChildProcess setter([&](ChildProcess& self) {
    NamedEvent childEvent(name);
    self.awaitParent();
    childEvent.set();
    return true;
  });
  setter.tellChild();
  EXPECT_TRUE(event.wait(20000));
  EXPECT_EQ(0, setter.exitStatus());

  // The parent resets, then sets once the child waits; the child sees both.
  event.reset();
  ChildProcess waiter([&](ChildProcess& self) {
    NamedEvent childEvent(name);
    if (childEvent.isSet()) return false;  // the reset must have reached it
    self.tellParent();
    return childEvent.wait(20000);
  });
  ASSERT_TRUE(waiter.awaitChild());
  event.set();
  EXPECT_EQ(0, waiter.exitStatus());
}

TEST(NamedEvent, TheLastOneOutRemovesItSoTheNextStartsNotSet) {
  const std::string name = uniqueName();
  const std::string systemName = NamedEvent::systemNameOf(name);
  {
    NamedEvent first(name);
    first.set();
    {
      NamedEvent second(name);
      EXPECT_TRUE(second.isSet());
    }
    EXPECT_TRUE(sharedObjectExists(systemName)) << "still held by the first";
  }
  EXPECT_FALSE(sharedObjectExists(systemName));
  NamedEvent again(name);
  EXPECT_FALSE(again.isSet());
}

TEST(NamedEvent, AnEventLeftSetByAProcessThatDiedStartsAfreshNotSet) {
  const std::string name = uniqueName();
  const std::string systemName = NamedEvent::systemNameOf(name);
  // What a killed process leaves: the object, with the set bit, and no one holding it.
  const int fd = shm_open(systemName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, ftruncate(fd, sizeof(std::uint32_t)));
  const std::uint32_t setWord = 0x3;
  ASSERT_EQ(static_cast<ssize_t>(sizeof setWord), pwrite(fd, &setWord, sizeof setWord, 0));
  close(fd);

  NamedEvent event(name);
  EXPECT_FALSE(event.isSet());
}

TEST(NamedEvent, AnObjectThatIsNotPrivateToThisUserIsRefused) {
  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;
  };
  const Case cases[] = {
      {"readable by others", 0644, geteuid()},
      {"writable by the group", 0620, geteuid()},
      {"owned by another user", 0600, geteuid() + 4242},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = uniqueName();
    const std::string systemName = NamedEvent::systemNameOf(name);
    const int fd = shm_open(systemName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, fchmod(fd, c.mode));
    if (c.owner != geteuid() && fchown(fd, c.owner, static_cast<gid_t>(-1)) != 0) {
      close(fd);
      shm_unlink(systemName.c_str());
      continue;  // only a privileged user can plant an object under another owner
    }
    close(fd);
    EXPECT_THROW(NamedEvent event(name), std::system_error);
    shm_unlink(systemName.c_str());
  }
}

TEST(NamedEvent, NamesAndScopesAreCheckedAndTheScopeSeparatesEvents) {
  for (const std::string& bad : {std::string(), std::string("a/b"), std::string("../x"),
                                 std::string("two words"), std::string(101, 'x')}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(NamedEvent event(bad), std::invalid_argument);
  }
  EXPECT_NO_THROW(NamedEvent event(std::string(100, 'x')));

  const std::string name = uniqueName();
  const std::string systemName = NamedEvent::systemNameOf(name);
  EXPECT_EQ("/krx." + std::to_string(geteuid()) + "." + name, systemName);

  NamedEvent unscoped(name);
  krx_platform::setNamedEventScope("run-7");
  EXPECT_EQ("/krx." + std::to_string(geteuid()) + ".run-7." + name, NamedEvent::systemNameOf(name));
  {
    NamedEvent scoped(name);
    scoped.set();
    EXPECT_FALSE(unscoped.isSet());
  }
  // A refused scope leaves the one in use.
  for (const std::string& bad : {std::string("a/b"), std::string(101, 'x')}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(krx_platform::setNamedEventScope(bad), std::invalid_argument);
    EXPECT_EQ("/krx." + std::to_string(geteuid()) + ".run-7." + name,
              NamedEvent::systemNameOf(name));
  }
  krx_platform::setNamedEventScope("");
  EXPECT_EQ(systemName, NamedEvent::systemNameOf(name));
}

}  // namespace
