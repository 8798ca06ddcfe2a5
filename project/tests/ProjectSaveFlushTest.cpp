// A project save flushes its own file and the folder it lands in, so that a power cut costs
// neither; the two databases it embeds pass through files in a private temporary folder that
// live no longer than the save, and are not flushed. The libraries flush through the system's
// fsync, each with its own copy of the file replacement: this program puts its own fsync in the
// place of the system's for all of them, and records what each call flushes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProjectTestSupport.h"
#include "krx520_interface_project_lib/LogData.h"

namespace {

struct Flushed {
  std::string path;
  bool folder;
};
std::vector<Flushed> flushed;

}  // namespace

// Every library of this program that flushes comes here; the files of a test need no flush.
extern "C" __attribute__((visibility("default"))) int fsync(int descriptor) {
  struct stat info {};
  fstat(descriptor, &info);
  std::error_code ignored;
  const std::filesystem::path path =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), ignored);
  flushed.push_back({path.string(), S_ISDIR(info.st_mode)});
  return 0;
}

TEST(ProjectSaveFlush, AProjectSaveFlushesItsFileAndFolderButNotItsDatabases) {
  PrivateTmpdir tmp;
  const std::string folder = std::filesystem::canonical(tmp.path()).string();
  krx520_interface_project_lib::LogData snapshot;
  flushed.clear();
  snapshot.saveToFile(tmp.file("p.kpj").c_str());

  // The new project file beside the old name, then the folder once it holds the name.
  ASSERT_EQ(2u, flushed.size());
  EXPECT_FALSE(flushed[0].folder);
  EXPECT_EQ(folder, std::filesystem::path(flushed[0].path).parent_path().string());
  EXPECT_TRUE(flushed[1].folder);
  EXPECT_EQ(folder, flushed[1].path);
  EXPECT_EQ(std::set<std::string>{"p.kpj"}, tmp.entries());
}
