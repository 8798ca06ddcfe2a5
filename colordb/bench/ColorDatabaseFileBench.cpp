// The database file side by side with plain I/O of the same bytes: saving and loading 32,767
// items against one write() or read() of an equally large file, and the text import of 10,000
// items under 16 blocks against one read() of the import. Each iteration times both, alternating
// which goes first; the counters give milliseconds per run of each and plain_over_swatchbank
// (the goal for the binary file: at least 1/3, the library taking at most three times as long).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "krx_testing/SideBySide.h"
#include "krx_testing/TemporaryFolder.h"
#include "krx_testing/swatchbank/DatabaseTestSupport.h"
#include "swatchbank/Swatchbank.h"

namespace {

using swatchbank_test::Database;
using swatchbank_test::newDatabase;

const krx_testing::TemporaryFolder& folder() {
  static const krx_testing::TemporaryFolder f;
  return f;
}

Database fullDatabase() {
  Database db = newDatabase();
  swatchbank::ColorDatabaseItem item;
  for (int i = 0; i < 32767; ++i) {
    std::snprintf(item.name, sizeof item.name, "color %d", i);
    for (unsigned slot = 0; slot < 16; ++slot) {
      item.colorSpaces.spaces[slot] = huemetry::ColorXYZ(
          i * 0.001 + slot, 50.0 + slot, 20.0 - i * 0.0001, huemetry::ColorIlluminantObserver());
    }
    item.value2 = i * 0.01;
    db->addItem(item);
  }
  return db;
}

void plainWrite(const std::string& path, const std::vector<char>& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      close(fd) != 0) {
    std::abort();
  }
}

void plainRead(const std::string& path, std::vector<char>& bytes) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0 || read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      close(fd) != 0) {
    std::abort();
  }
}

// Times `ours` and `plain`, one run each per iteration, side by side.
template <typename Ours, typename Plain>
void sideBySide(benchmark::State& state, Ours ours, Plain plain) {
  const krx_testing::SideBySideTimes times = krx_testing::timeSideBySide(
      state,
      [&] {
        ours();
        return 0;
      },
      [&] {
        plain();
        return 0;
      });
  krx_testing::reportSideBySide(state, times, 1.0, krx_testing::kMilliseconds, "swatchbank",
                                "plain");
}

void SaveFullDatabase(benchmark::State& state) {
  const Database db = fullDatabase();
  const std::string path = folder().file("save.cdb");
  const std::string plainPath = folder().file("save.plain");
  const std::vector<char> bytes(588 + 564 * 32767, 'x');
  sideBySide(
      state, [&] { db->saveToFile(path.c_str()); }, [&] { plainWrite(plainPath, bytes); });
}

void LoadFullDatabase(benchmark::State& state) {
  const std::string path = folder().file("load.cdb");
  fullDatabase()->saveToFile(path.c_str());
  const Database db = newDatabase();
  std::vector<char> bytes(588 + 564 * 32767);
  sideBySide(
      state, [&] { db->loadFromFile(path.c_str()); }, [&] { plainRead(path, bytes); });
  if (db->getTotItems() != 32767) state.SkipWithError("the database did not load whole");
}

// 10,000 Lab colors under each of the 16 illuminant/observer pairs.
void ImportTextDatabase(benchmark::State& state) {
  const std::string path = folder().file("import.csv");
  std::string text = "Benchmark import\nItems;10000\nBlocks;16\nSpace;2\n";
  const char* illuminants[] = {"A", "C", "D50", "D55", "D65", "F2", "F7", "F11"};
  char line[128];
  for (int block = 0; block < 16; ++block) {
    text += std::string("Illuminant;") + illuminants[block / 2] + "\n";
    text += block % 2 == 0 ? "Observer;2\n" : "Observer;10\n";
    for (int i = 0; i < 10000; ++i) {
      std::snprintf(line, sizeof line, "color %d;%.3f;%.3f;%.3f\n", i, 20.0 + (i % 80),
                    -60.0 + (i % 120), 40.0 - (i % 90));
      text += line;
    }
  }
  folder().write("import.csv", text);
  const Database db = newDatabase();
  std::vector<char> bytes(text.size());
  sideBySide(
      state, [&] { db->loadFromFile(path.c_str()); }, [&] { plainRead(path, bytes); });
  if (db->getTotItems() != 10000) state.SkipWithError("the import did not load whole");
}

BENCHMARK(SaveFullDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFullDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportTextDatabase)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
