// The version query of a library file that carries no version: code 1 "General failure".
// This program does not link the library, so the copy it loads answers for its own file.

#include <gtest/gtest.h>

#include "krx_testing/LibraryVersion.h"

TEST(SwatchbankVersion, AFileWithoutVersionIsAGeneralFailure) {
  const krx_testing::LoadedVersion loaded =
      krx_testing::versionOfLibraryFile(UNVERSIONED_SWATCHBANK, "getSwatchbankVersion");
  ASSERT_EQ("", loaded.failure);
  EXPECT_EQ("General failure", loaded.error);
}
