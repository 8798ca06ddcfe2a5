#pragma once
// Limits the size of the files this process writes for the life of the object, so that a test
// can make a write fail part way, as a full disk would: a write past the limit fails with
// EFBIG instead of stopping the process.

#include <signal.h>
#include <sys/resource.h>

#include <stdexcept>

namespace krx_testing {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    if (getrlimit(RLIMIT_FSIZE, &previous_) != 0) throw std::runtime_error("no file size limit");
    previousAction_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limited) != 0) throw std::runtime_error("no file size limit");
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, previousAction_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousAction_)(int) = SIG_DFL;
};

}  // namespace krx_testing
