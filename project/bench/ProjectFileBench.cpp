// A project holding two databases of 32,767 items each, saved and loaded, beside the database
// library saving and loading the same two databases as files of their own, in the same
// temporary folder (also $TMPDIR, where the embedded databases pass). Each iteration times both,
// alternating which goes first; the counters give milliseconds per run of each and
// project_over_databases. The goal for a save: at most 1.5, the pass through the temporary file
// costing a copy, not a second trip through the disk. Both sides flush what they save to the
// disk; the project's temporary database files, in a scratch folder, are not flushed. A load
// reads each database twice, first into database objects of its own (a load that fails leaves
// the caller's databases as they were) and then into the caller's, which reuse their storage:
// the goal is about 3 where freed memory is reused (MALLOC_MMAP_THRESHOLD_=200000000
// MALLOC_TRIM_THRESHOLD_=1000000000); with glibc's defaults the fresh pages of the first read
// add what the machine's page faults cost (seen: 8 to 19 on a virtual machine whose database
// loads alone took 13 to 38 ms).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "krx520_interface_project_lib/KRX520InterfaceProject.h"
#include "krx_testing/TemporaryFolder.h"
#include "swatchbank/Swatchbank.h"

namespace {

using Clock = std::chrono::steady_clock;
using krx520_interface_project_lib::KRX520InterfaceProject;
using krx520_interface_project_lib::LogData;

krx_testing::TemporaryFolder& folder() {
  static krx_testing::TemporaryFolder f;
  setenv("TMPDIR", f.path().c_str(), 1);
  return f;
}

swatchbank::ColorDatabaseInterface* fullDatabase(const char* prefix) {
  swatchbank::ColorDatabaseInterface* db = swatchbank::createColorDatabase();
  swatchbank::ColorDatabaseItem item;
  for (int i = 0; i < 32767; ++i) {
    std::snprintf(item.name, sizeof item.name, "%s %d", prefix, i);
    for (unsigned slot = 0; slot < 16; ++slot) {
      item.colorSpaces.spaces[slot] =
          huemetry::ColorXYZ(i * 0.001 + slot, 50.0 + slot, 20.0 - i * 0.0001, {});
    }
    db->addItem(item);
  }
  return db;
}

double millisecondsOf(const std::function<void()>& run) {
  const Clock::time_point start = Clock::now();
  run();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void sideBySide(benchmark::State& state, const std::function<void()>& project,
                const std::function<void()>& databases) {
  double projectTime = 0, databasesTime = 0;
  bool projectFirst = true;
  for (auto _ : state) {
    if (projectFirst) {
      projectTime += millisecondsOf(project);
      databasesTime += millisecondsOf(databases);
    } else {
      databasesTime += millisecondsOf(databases);
      projectTime += millisecondsOf(project);
    }
    projectFirst = !projectFirst;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["project_ms"] = projectTime / runs;
  state.counters["databases_ms"] = databasesTime / runs;
  state.counters["project_over_databases"] = projectTime / databasesTime;
}

struct Fixture {
  Fixture() {
    snapshot.measureDatabase =
        krx520_interface_project_lib::shareColorDatabase(fullDatabase("measure"));
    snapshot.referenceDatabase =
        krx520_interface_project_lib::shareColorDatabase(fullDatabase("reference"));
    project.saveProject(projectPath.c_str(), &snapshot);
    snapshot.measureDatabase->saveToFile(measurePath.c_str());
    snapshot.referenceDatabase->saveToFile(referencePath.c_str());
  }
  const std::string projectPath = folder().file("project.kpj");
  const std::string measurePath = folder().file("measure.cdb");
  const std::string referencePath = folder().file("reference.cdb");
  LogData snapshot;
  KRX520InterfaceProject project;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_SaveProject(benchmark::State& state) {
  Fixture& f = fixture();
  sideBySide(
      state, [&] { f.project.saveProject(f.projectPath.c_str(), &f.snapshot); },
      [&] {
        f.snapshot.measureDatabase->saveToFile(f.measurePath.c_str());
        f.snapshot.referenceDatabase->saveToFile(f.referencePath.c_str());
      });
}

void BM_LoadProject(benchmark::State& state) {
  Fixture& f = fixture();
  LogData loaded;
  swatchbank::ColorDatabaseInterface* measure = swatchbank::createColorDatabase();
  swatchbank::ColorDatabaseInterface* reference = swatchbank::createColorDatabase();
  sideBySide(
      state, [&] { f.project.loadProject(f.projectPath.c_str(), &loaded); },
      [&] {
        measure->loadFromFile(f.measurePath.c_str());
        reference->loadFromFile(f.referencePath.c_str());
      });
  measure->destroy();
  reference->destroy();
}

BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
