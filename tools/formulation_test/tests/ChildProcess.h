#pragma once
// Runs code that may end its process (the parser's help and errors, the tool's main) in a
// child process and answers what it wrote on standard output and standard error and how it
// ended.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace tool_test {

// The exit code of a child whose code returned instead of ending the process.
constexpr int kReturned = 77;

struct ChildResult {
  std::string out;
  std::string err;
  int exitCode = -1;  // -1 when the child did not exit (a signal)
};

inline std::string readAll(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  return text;
}

inline ChildResult runInChild(const std::function<void()>& code) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ChildResult result;
  if (out == nullptr || err == nullptr) {
    result.err = "no temporary file for the child's output";
    return result;
  }
  std::cout.flush();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fileno(out), STDOUT_FILENO);
    dup2(fileno(err), STDERR_FILENO);
    code();
    std::cout.flush();
    std::fflush(nullptr);
    _exit(kReturned);
  }
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  if (pid > 0 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = readAll(out);
  result.err = readAll(err);
  std::fclose(out);
  std::fclose(err);
  return result;
}

// Runs `program` (a path, or a name looked up in PATH) with `arguments` in the working folder
// `folder`.
inline ChildResult runProgram(const std::string& program, const std::string& folder,
                              const std::vector<std::string>& arguments) {
  return runInChild([&] {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (chdir(folder.c_str()) == 0) execvp(program.c_str(), argv.data());
    _exit(126);
  });
}

}  // namespace tool_test
