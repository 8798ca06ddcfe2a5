// A project holding two databases of 32,767 items each, saved and loaded, beside the database
// library saving and loading the same two databases as files of their own, in the same
// temporary folder (also $TMPDIR, where the embedded databases pass). Each iteration times both,
// alternating which goes first; the counters give milliseconds per run of each and
// project_over_databases. Nothing is asserted.
//
// The goal for a save: at most 1.5, the pass through the temporary file costing a copy, not a
// second trip through the disk. Both sides flush what they save to the disk; the project's
// temporary database files, in a scratch folder, are not flushed.
//
// The goal for a load: at most 1.3 (the median over repetitions, both sides timed in the same
// run, glibc's default allocator settings). A load reads each database once, into a database
// object of its own, and swaps the contents into the caller's object once the whole file is
// read (a load that fails leaves the caller's databases as they were). The contents swapped out
// stay with the caller's object as its spare, which the next load reads into, so that loading
// again touches memory the process already holds. The cost: a loaded snapshot keeps that spare
// beside its databases' items, as large as the largest contents each object has held, about
// 30 MB more for each database of 32,767 items. Each side loads into the same objects
// throughout, as an application loads into the snapshot it keeps; the loads that make their
// storage (a snapshot's first two: its contents, then its spare; a database object's first)
// come before the timing. What a load costs beyond the database library's own is mostly the
// pipe that hands each database over, with its two threads taking turns, each handover a
// wake-up that waits for a free processor on a loaded machine (seen: 1.38 to 1.45 on a shared
// virtual machine of 8 cores, 1.6 to 2.2 when it ran 13 to 19 jobs).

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

// What each side loads into, kept across repetitions.
struct LoadTargets {
  LoadTargets() {
    Fixture& f = fixture();
    for (int load = 0; load < 2; ++load) project.loadProject(f.projectPath.c_str(), &snapshot);
    measure->loadFromFile(f.measurePath.c_str());
    reference->loadFromFile(f.referencePath.c_str());
  }
  ~LoadTargets() {
    measure->destroy();
    reference->destroy();
  }
  LogData snapshot;
  KRX520InterfaceProject project;
  swatchbank::ColorDatabaseInterface* measure = swatchbank::createColorDatabase();
  swatchbank::ColorDatabaseInterface* reference = swatchbank::createColorDatabase();
};

void BM_LoadProject(benchmark::State& state) {
  Fixture& f = fixture();
  static LoadTargets targets;
  sideBySide(
      state, [&] { targets.project.loadProject(f.projectPath.c_str(), &targets.snapshot); },
      [&] {
        targets.measure->loadFromFile(f.measurePath.c_str());
        targets.reference->loadFromFile(f.referencePath.c_str());
      });
}

BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
