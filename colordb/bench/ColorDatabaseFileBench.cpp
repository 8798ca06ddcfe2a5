// The database file side by side with plain I/O of the same bytes: saving and loading 32,767
// items against one write() or read() of an equally large file, and the text import of 10,000
// items under 16 blocks against one read() of the import. Each iteration times both, alternating
// which goes first; the counters give milliseconds per run of each and ours_over_plain (the goal
// for the binary file: at most 3).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DatabaseTestSupport.h"
#include "swatchbank/Swatchbank.h"

namespace {

using Clock = std::chrono::steady_clock;

using swatchbank_test::Database;
using swatchbank_test::newDatabase;

class Folder {
 public:
  Folder() {
    char pattern[] = "/tmp/swatchbank-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    path_ = pattern;
  }
  ~Folder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

Folder& folder() {
  static Folder f;
  return f;
}

Database fullDatabase() {
  Database db = newDatabase();
  swatchbank::ColorDatabaseItem item;
  for (int i = 0; i < 32767; ++i) {
    std::snprintf(item.name, sizeof item.name, "color %d", i);
    for (unsigned slot = 0; slot < 16; ++slot) {
      item.colorSpaces.spaces[slot] = huemetry::ColorXYZ(i * 0.001 + slot, 50.0 + slot, 20.0 - i * 0.0001,
                                                         huemetry::ColorIlluminantObserver());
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

void sideBySide(benchmark::State& state, const std::function<void()>& ours,
                const std::function<void()>& plain) {
  Clock::duration oursTime{}, plainTime{};
  bool oursFirst = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const auto start = Clock::now();
      if (oursFirst == (turn == 0)) {
        ours();
        oursTime += Clock::now() - start;
      } else {
        plain();
        plainTime += Clock::now() - start;
      }
    }
    oursFirst = !oursFirst;
  }
  const double runs = static_cast<double>(state.iterations());
  const double oursMs = std::chrono::duration<double, std::milli>(oursTime).count() / runs;
  const double plainMs = std::chrono::duration<double, std::milli>(plainTime).count() / runs;
  state.counters["ours_ms"] = oursMs;
  state.counters["plain_ms"] = plainMs;
  state.counters["ours_over_plain"] = plainMs > 0.0 ? oursMs / plainMs : 0.0;
}

void SaveFullDatabase(benchmark::State& state) {
  const Database db = fullDatabase();
  const std::string path = folder().file("save.cdb");
  const std::string plainPath = folder().file("save.plain");
  const std::vector<char> bytes(588 + 564 * 32767, 'x');
  sideBySide(state, [&] { db->saveToFile(path.c_str()); }, [&] { plainWrite(plainPath, bytes); });
}

void LoadFullDatabase(benchmark::State& state) {
  const std::string path = folder().file("load.cdb");
  fullDatabase()->saveToFile(path.c_str());
  const Database db = newDatabase();
  std::vector<char> bytes(588 + 564 * 32767);
  sideBySide(state, [&] { db->loadFromFile(path.c_str()); }, [&] { plainRead(path, bytes); });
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
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
      std::fclose(file) != 0) {
    std::abort();
  }
  const Database db = newDatabase();
  std::vector<char> bytes(text.size());
  sideBySide(state, [&] { db->loadFromFile(path.c_str()); }, [&] { plainRead(path, bytes); });
  if (db->getTotItems() != 10000) state.SkipWithError("the import did not load whole");
}

BENCHMARK(SaveFullDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFullDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportTextDatabase)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
