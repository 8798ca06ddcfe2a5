#include "platform/FileVersion.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "krx_testing/TemporaryFolder.h"

namespace fs = std::filesystem;
using krx_platform::FileVersion;
using krx_platform::FileVersionStatus;

namespace {

// A file of the first `size` bytes of `source` in the test's own temporary folder.
std::string truncatedCopy(const krx_testing::TemporaryFolder& folder, const char* source,
                          std::size_t size, const char* name) {
  std::ifstream in(source, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bytes.resize(std::min(size, bytes.size()));
  return folder.write(name, bytes);
}

}  // namespace

TEST(FileVersion, ReadsTheFourNumbersTheBuildPutInTheFile) {
  FileVersion v{};
  ASSERT_EQ(FileVersionStatus::Ok, krx_platform::readFileVersion(VERSIONED_LIB, v));
  EXPECT_EQ(1, v.major);
  EXPECT_EQ(7, v.minor);
  EXPECT_EQ(24, v.build);
  EXPECT_EQ(2098, v.revision);
}

TEST(FileVersion, ReachesEachFailurePoint) {
  FileVersion v{9, 9, 9, 9};
  EXPECT_EQ(FileVersionStatus::NoVersionInformation,
            krx_platform::readFileVersion(UNVERSIONED_LIB, v));
  EXPECT_EQ(FileVersionStatus::NoFixedInformation,
            krx_platform::readFileVersion(SHORT_VERSION_LIB, v));
  EXPECT_EQ(FileVersionStatus::ReadFailed,
            krx_platform::readFileVersion("/nonexistent/libNothing.so", v));
  // An ELF header without the section table behind it, and a file that is not ELF at all.
  const krx_testing::TemporaryFolder folder;
  EXPECT_EQ(FileVersionStatus::ReadFailed,
            krx_platform::readFileVersion(truncatedCopy(folder, VERSIONED_LIB, 200, "cut.so"), v));
  EXPECT_EQ(FileVersionStatus::ReadFailed,
            krx_platform::readFileVersion(truncatedCopy(folder, __FILE__, 100, "text.so"), v));
  // A failed read leaves the answer untouched.
  EXPECT_EQ(9, v.major);
  EXPECT_EQ(9, v.revision);
}

TEST(FileVersion, FindsTheFileOfALoadedFunction) {
  void* lib = dlopen(VERSIONED_LIB, RTLD_NOW);
  ASSERT_NE(nullptr, lib);
  void* probe = dlsym(lib, "krx_test_probe");
  ASSERT_NE(nullptr, probe);
  EXPECT_EQ(fs::canonical(VERSIONED_LIB), fs::canonical(krx_platform::moduleFileOf(probe)));
  FileVersion v{};
  EXPECT_EQ(FileVersionStatus::Ok, krx_platform::readOwnFileVersion(probe, v));
  EXPECT_EQ(2098, v.revision);
  dlclose(lib);
  // The test program itself carries no version.
  EXPECT_EQ(FileVersionStatus::NoVersionInformation,
            krx_platform::readOwnFileVersion(reinterpret_cast<const void*>(&truncatedCopy), v));
}
