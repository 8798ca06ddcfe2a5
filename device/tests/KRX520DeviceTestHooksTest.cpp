// The test hooks reach the platform services inside the library: a refused scope comes back
// from the library's own check, and a lister or scope set there is taken back without leaving
// anything behind. (This program links no copy of the platform layer of its own.)

#include "krx520_device_library/KRX520DeviceTestHooks.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace krx520_device_library::test_hooks;

TEST(KRX520DeviceTestHooks, TheLibraryChecksTheScopeItIsGiven) {
  for (const std::string& bad :
       {std::string("a/b"), std::string("two words"), std::string(101, 'x')}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(setNamedEventScope(bad), std::invalid_argument);
  }
  EXPECT_NO_THROW(setNamedEventScope("hooks-test.1"));
  EXPECT_NO_THROW(setNamedEventScope(""));
}

TEST(KRX520DeviceTestHooks, APortListerIsSetAndTakenBack) {
  EXPECT_NO_THROW(setSerialPortLister([] {
    return std::vector<SerialPortDescription>{{"/dev/pts/99", "emulated", "n/a"}};
  }));
  EXPECT_NO_THROW(setSerialPortLister(nullptr));
}
