#pragma once
// The peak memory of one piece of work, run in a fresh process of the calling benchmark
// program: started again with a flag of its own, the program prepares the work, does it and
// tells how far its peak resident size rose above where it stood when the work began. A fresh
// process, not a fork: a fork takes over the caller's heap and its allocator's state, whose free
// memory would hide what the work takes.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace krx_testing {

struct PeakMemory {
  double peakBytes = 0;  // above the resident size when the work began
  double seconds = 0;    // the work's
  bool done = false;     // whether the work answered true
};

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), or -1.
inline long statusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size() + 1));
  }
  return -1;
}

// In the fresh process: runs `work` (which answers whether it did what it should) and writes
// its PeakMemory to standard output; answers the process's exit code.
template <typename Work>
int tellPeakMemory(Work work) {
  const long before = statusKilobytes("VmRSS:");
  PeakMemory result;
  const auto start = std::chrono::steady_clock::now();
  result.done = work();
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peakBytes = 1024.0 * static_cast<double>(statusKilobytes("VmHWM:") - before);
  return write(STDOUT_FILENO, &result, sizeof result) == sizeof result ? 0 : 1;
}

// Starts this program again as `/proc/self/exe <flag> <argument>`, whose main answers with
// tellPeakMemory, and answers what it told; aborts when it told nothing.
inline PeakMemory peakMemoryInAProcessOfItsOwn(const char* flag, const std::string& argument) {
  int channel[2];
  if (pipe(channel) != 0) std::abort();
  const pid_t child = fork();
  if (child == 0) {
    dup2(channel[1], STDOUT_FILENO);
    close(channel[0]);
    close(channel[1]);
    const char* const arguments[] = {"/proc/self/exe", flag, argument.c_str(), nullptr};
    execv("/proc/self/exe", const_cast<char* const*>(arguments));
    _exit(127);
  }
  close(channel[1]);
  PeakMemory result;
  const bool told = read(channel[0], &result, sizeof result) == sizeof result;
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!told) std::abort();
  return result;
}

}  // namespace krx_testing
