// The version query as a client without the library in its link sees it: loaded by name and
// found under its plain name. Copies of the library reach the three points where reading its
// file version fails. This program does not link the library, so each copy it loads answers
// for its own file.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "huemetry/Version.h"

namespace {

using Query = huemetry::Version (*)();

// The error text of a call of `query`, or "" when it answers (then `answer` holds the answer).
std::string failureOf(Query query, huemetry::Version* answer = nullptr) {
  if (query == nullptr) return "not exported";
  try {
    const huemetry::Version v = query();
    if (answer != nullptr) *answer = v;
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

Query queryIn(void* lib) {
  return reinterpret_cast<Query>(dlsym(lib, "getKRX520InterfaceProjectLibVersion"));
}

// The error text of the query in the library file at `path`, or "" when it answers.
std::string queryFailure(const char* path, huemetry::Version* answer = nullptr) {
  void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    ADD_FAILURE() << dlerror();
    return "not loaded";
  }
  const std::string error = failureOf(queryIn(lib), answer);
  dlclose(lib);
  return error;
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
  namespace fs = std::filesystem;
  std::string folder = (fs::temp_directory_path() / "projectlib-version-XXXXXX").string();
  ASSERT_NE(nullptr, mkdtemp(folder.data()));
  const fs::path copy = fs::path(folder) / "libKRX520InterfaceProjectLib.so";
  fs::copy_file(PROJECT_LIB_FILE, copy);

  void* lib = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, lib) << dlerror();
  fs::remove_all(folder);  // the loaded copy stays mapped; its file is gone
  EXPECT_EQ("Error reading info version", failureOf(queryIn(lib)));
  dlclose(lib);
}
