/*
 * Checks getHuemetryVersion against the KIT_VERSION_* values the build defines, both through the
 * header and by its plain, unmangled symbol name in the loaded library.
 */
#include "huemetry/Version.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

TEST(HuemetryVersion, AnswersTheVersionTheBuildGaveTheLibrary) {
  const huemetry::Version v = huemetry::getHuemetryVersion();
  EXPECT_EQ(KIT_VERSION_MAJOR, v.major);
  EXPECT_EQ(KIT_VERSION_MINOR, v.minor);
  EXPECT_EQ(KIT_VERSION_BUILD, v.build);
  EXPECT_EQ(KIT_VERSION_REVISION, v.revision);
}

TEST(HuemetryVersion, IsExportedUnderItsPlainName) {
  // RTLD_NOLOAD only returns a library already in the process, so null means this test binary is
  // not linked against HUEMETRY_FILE.
  void* lib = dlopen(HUEMETRY_FILE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(nullptr, lib);
  using Query = huemetry::Version (*)();
  auto query = reinterpret_cast<Query>(dlsym(lib, "getHuemetryVersion"));
  ASSERT_NE(nullptr, query);
  EXPECT_EQ(KIT_VERSION_MAJOR, query().major);
  dlclose(lib);
}
