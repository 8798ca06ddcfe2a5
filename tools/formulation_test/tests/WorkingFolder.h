#pragma once
// A temporary folder made the working folder of the test, where the tool reads its settings
// file; the previous working folder comes back, then the folder goes, when the test ends.

#include <filesystem>
#include <system_error>

#include "krx_testing/TemporaryFolder.h"

namespace tool_test {

class WorkingFolder : public krx_testing::TemporaryFolder {
 public:
  WorkingFolder() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path());
  }
  ~WorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }

 private:
  std::filesystem::path previous_;
};

}  // namespace tool_test
