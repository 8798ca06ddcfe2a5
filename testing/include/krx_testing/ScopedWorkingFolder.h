#pragma once
// A temporary folder of its own made the working folder for the life of the object, for code
// that reads or writes files of fixed name in the working folder; the previous working folder
// comes back before the folder is removed.

#include <filesystem>
#include <system_error>

#include "krx_testing/TemporaryFolder.h"

namespace krx_testing {

class ScopedWorkingFolder : public TemporaryFolder {
 public:
  ScopedWorkingFolder() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path());
  }
  ~ScopedWorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }

 private:
  std::filesystem::path previous_;
};

}  // namespace krx_testing
