// The version query as a client without the library in its link sees it: loaded by name and
// found under its plain name. Copies of the library reach the three points where reading its
// file version fails. This program does not link the library, so each copy it loads answers
// for its own file.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "huemetry/Version.h"
#include "krx_testing/LibraryVersion.h"
#include "krx_testing/TemporaryFolder.h"

namespace {

// The error text of the query in the library file at `path`, or "" when it answers (then
// `answer` holds the answer).
std::string queryFailure(const char* path, huemetry::Version* answer = nullptr) {
  const krx_testing::LoadedVersion loaded =
      krx_testing::versionOfLibraryFile(path, "getKRX520InterfaceProjectLibVersion");
  EXPECT_EQ("", loaded.failure);
  if (answer != nullptr) *answer = loaded.version;
  return loaded.error;
}

}  // namespace

TEST(ProjectLibVersion, ExportedUnderItsPlainNameAndAboveOnePointTen) {
  huemetry::Version v{0, 0, 0, 0};
  EXPECT_EQ("", queryFailure(PROJECT_LIB_FILE, &v));
  EXPECT_EQ(static_cast<unsigned>(KIT_VERSION_MAJOR), v.major);
  EXPECT_EQ(static_cast<unsigned>(KIT_VERSION_MINOR), v.minor);
  EXPECT_EQ(static_cast<unsigned>(KIT_VERSION_BUILD), v.build);
  EXPECT_EQ(static_cast<unsigned>(KIT_VERSION_REVISION), v.revision);
  // A lower version would make the library's own projects read as the old layout.
  EXPECT_TRUE(v.major > 1 || v.minor > 10);
}

TEST(ProjectLibVersion, AFileWithoutVersionCannotBeRead) {
  EXPECT_EQ("Can't read info version", queryFailure(UNVERSIONED_PROJECT_LIB));
}

TEST(ProjectLibVersion, AVersionWithoutItsNumbersIsNotFound) {
  EXPECT_EQ("Error searching for version number", queryFailure(SHORT_VERSION_PROJECT_LIB));
}

TEST(ProjectLibVersion, AFileGoneOnceLoadedCannotBeRead) {
  const krx_testing::TemporaryFolder folder;
  const std::string copy = folder.file("libKRX520InterfaceProjectLib.so");
  std::filesystem::copy_file(PROJECT_LIB_FILE, copy);

  void* lib = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, lib) << dlerror();
  std::filesystem::remove(copy);  // the loaded copy stays mapped under its name; its file is gone
  EXPECT_EQ("Error reading info version", queryFailure(copy.c_str()));
  dlclose(lib);
}
