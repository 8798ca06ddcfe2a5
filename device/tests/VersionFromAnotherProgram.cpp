// The library's version as another program finds it: the library loaded by path and its query
// looked up by its plain name, as a client that does not link it would. This program links
// nothing of the device library, so each copy it loads answers for its own file.

#include <gtest/gtest.h>

#include "krx_testing/LibraryVersion.h"

namespace {

constexpr char kQuery[] = "getKRX520DeviceLibraryVersion";

TEST(KRX520DeviceLibraryVersion, IsTheOneTheBuildGaveTheLibrary) {
  const krx_testing::LoadedVersion loaded =
      krx_testing::versionOfLibraryFile(KRX520_DEVICE_FILE, kQuery);
  ASSERT_EQ("", loaded.failure);
  EXPECT_EQ("", loaded.error);
  EXPECT_EQ(KIT_VERSION_MAJOR, loaded.version.major);
  EXPECT_EQ(KIT_VERSION_MINOR, loaded.version.minor);
  EXPECT_EQ(KIT_VERSION_BUILD, loaded.version.build);
  EXPECT_EQ(KIT_VERSION_REVISION, loaded.version.revision);
}

// A copy of the library whose version section was taken out: code 0 "General failure".
TEST(KRX520DeviceLibraryVersion, AFileWithoutVersionIsAGeneralFailure) {
  const krx_testing::LoadedVersion loaded =
      krx_testing::versionOfLibraryFile(UNVERSIONED_KRX520_DEVICE, kQuery);
  ASSERT_EQ("", loaded.failure);
  EXPECT_EQ("General failure", loaded.error);
}

}  // namespace
