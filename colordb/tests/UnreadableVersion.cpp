// The version query of a library file that carries no version: code 1 "General failure".
// This program does not link the library, so the copy it loads answers for its own file.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "huemetry/Version.h"

TEST(SwatchbankVersion, AFileWithoutVersionIsAGeneralFailure) {
  void* lib = dlopen(UNVERSIONED_SWATCHBANK, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, lib) << dlerror();
  using Query = huemetry::Version (*)();
  auto query = reinterpret_cast<Query>(dlsym(lib, "getSwatchbankVersion"));
  ASSERT_NE(nullptr, query);
  std::string error;
  try {
    query();
  } catch (const std::exception& e) {
    error = e.what();
  }
  EXPECT_EQ("General failure", error);
  dlclose(lib);
}
