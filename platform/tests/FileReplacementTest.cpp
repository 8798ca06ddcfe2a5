// Replacing a file's contents: the new bytes appear whole or not at all, and nothing is left
// beside the target whatever the outcome.

#include "platform/FileReplacement.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "krx_testing/FileSizeLimit.h"
#include "krx_testing/TemporaryFolder.h"

using krx_platform::FileReplacementStatus;
using krx_platform::replaceFileContents;
using krx_testing::TemporaryFolder;

namespace {

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

FileReplacementStatus replace(const std::string& path, const std::string& bytes) {
  return replaceFileContents(path.c_str(), reinterpret_cast<const unsigned char*>(bytes.data()),
                             bytes.size());
}

}  // namespace

TEST(FileReplacement, WritesNewFilesAndReplacesOldOnesWhole) {
  struct Case {
    const char* what;
    const char* before;  // nullptr: no file yet
    std::string after;
  };
  const Case cases[] = {
      {"new file", nullptr, "new\r\nbytes\0kept"},
      {"empty new file", nullptr, ""},
      {"longer than the old", "old", std::string(70000, 'x')},
      {"shorter than the old", "a much longer old file", "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder folder;
    if (c.before != nullptr) folder.write("target", c.before);
    EXPECT_EQ(FileReplacementStatus::Ok, replace(folder.file("target"), c.after));
    EXPECT_EQ(c.after, folder.read("target"));
    EXPECT_EQ(std::set<std::string>{"target"}, namesIn(folder.path()));
  }
}

TEST(FileReplacement, AReplacedFileKeepsItsPermissions) {
  TemporaryFolder folder;
  const std::string path = folder.write("target", "old");
  ASSERT_EQ(0, chmod(path.c_str(), 0640));
  ASSERT_EQ(FileReplacementStatus::Ok, replace(path, "new"));
  struct stat info {};
  ASSERT_EQ(0, stat(path.c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777);
}

TEST(FileReplacement, APathThatCannotBeWrittenIsRefusedAndChangesNothing) {
  TemporaryFolder folder;
  folder.write("kept", "kept");
  std::filesystem::create_directory(folder.file("folder"));
  const std::string cases[] = {folder.file("folder"), folder.file("missing/target"), folder.path()};
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FileReplacementStatus::CannotOpen, replace(path, "new"));
    EXPECT_EQ((std::set<std::string>{"folder", "kept"}), namesIn(folder.path()));
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("folder")));
  }
}

// The process's file size limit makes the write fail part way (a full disk fails the same way).
TEST(FileReplacement, AFailedWriteKeepsTheOldFileAndLeavesNothingBeside) {
  TemporaryFolder folder;
  const std::string path = folder.write("target", "old contents");
  {
    const krx_testing::FileSizeLimit limit(1000);
    EXPECT_EQ(FileReplacementStatus::WriteFailed, replace(path, std::string(5000, 'n')));
  }
  EXPECT_EQ("old contents", folder.read("target"));
  EXPECT_EQ(std::set<std::string>{"target"}, namesIn(folder.path()));
}
