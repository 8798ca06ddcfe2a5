// Saves and loads of different projects at the same time, from threads of one process and from
// several processes, each find their own databases: nothing passes between them.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "ProjectTestSupport.h"
#include "krx520_interface_project_lib/KRX520InterfaceProject.h"

using namespace krx520_interface_project_lib;

namespace {

constexpr int kRounds = 15;

// Saves and reloads a project whose databases and counter are the worker's own; false at the
// first round that finds anything else.
bool saveAndLoadOwnProject(const std::string& folder, unsigned worker) {
  const std::string path = folder + "/worker" + std::to_string(worker) + ".kpj";
  for (int round = 0; round < kRounds; ++round) {
    LogData saved;
    saved.allMeasureCounter = worker * 1000 + round;
    const std::string measure = "m" + std::to_string(worker);
    const std::string reference = "r" + std::to_string(worker);
    saved.measureDatabase = shareColorDatabase(databaseWithItems(measure, 1 + worker % 3));
    saved.referenceDatabase = shareColorDatabase(databaseWithItems(reference, 2));
    KRX520InterfaceProject project;
    project.saveProject(path.c_str(), &saved);

    LogData loaded;
    project.loadProject(path.c_str(), &loaded);
    if (loaded.allMeasureCounter != saved.allMeasureCounter ||
        loaded.measureDatabase->getTotItems() != 1 + worker % 3 ||
        loaded.measureDatabase->getItem(0).name != measure + " 0" ||
        loaded.referenceDatabase->getTotItems() != 2 ||
        loaded.referenceDatabase->getItem(1).name != reference + " 1") {
      return false;
    }
  }
  return true;
}

}  // namespace

TEST(ConcurrentProjects, ThreadsDoNotMeet) {
  PrivateTmpdir tmp;
  constexpr unsigned kThreads = 6;
  std::vector<int> ok(kThreads, 0);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] { ok[t] = saveAndLoadOwnProject(tmp.path(), t) ? 1 : 0; });
  }
  for (std::thread& thread : threads) thread.join();
  for (unsigned t = 0; t < kThreads; ++t) EXPECT_EQ(1, ok[t]) << "thread " << t;
  EXPECT_EQ(kThreads, tmp.entries().size());  // the projects, nothing else
}

TEST(ConcurrentProjects, ProcessesDoNotMeet) {
  PrivateTmpdir tmp;
  constexpr unsigned kProcesses = 4;
  std::vector<pid_t> children;
  for (unsigned p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(saveAndLoadOwnProject(tmp.path(), 10 + p) ? 0 : 1);
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "process " << child;
  }
  EXPECT_EQ(kProcesses, tmp.entries().size());
}
