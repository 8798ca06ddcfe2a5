// Loading and saving a formulation database of 10,000 colors with 3 formulas each (3
// ingredients a formula), in the text and the binary form, each beside plain I/O of the same
// bytes: one read() into a buffer or one write() of it. Each iteration times both, in
// alternating order; the counters give MB/s of each and ours_over_plain (the goal for the
// binary load: at most 3).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "blendstore/Blendstore.h"
#include "krx_testing/TemporaryFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

const krx_testing::TemporaryFolder& folder() {
  static const krx_testing::TemporaryFolder made;
  return made;
}

blendstore::FormulationDatabase largeDatabase() {
  blendstore::FormulationDatabase database;
  database.setName("benchmark");
  unsigned draw = 12345;
  auto next = [&draw] { return draw = draw * 1103515245u + 12345u; };
  for (int c = 0; c < 10000; ++c) {
    const std::string name = "COLOR " + std::to_string(c);
    const huemetry::ColorLab lab((next() % 10000) / 100.0, (next() % 20000) / 100.0 - 100.0,
                                 (next() % 20000) / 100.0 - 100.0, {});
    for (int f = 0; f < 3; ++f) {
      blendstore::ColorFormula formula;
      formula.product = "Product " + std::to_string(f);
      formula.quantity = 0.5 * (f + 1);
      for (int i = 0; i < 3; ++i) {
        formula.ingredients.push_back({"Ingredient " + std::to_string(i), double(next() % 10)});
      }
      database.addFormulatedColor(name, lab, formula);
    }
  }
  return database;
}

const blendstore::FormulationDatabase& database() {
  static const blendstore::FormulationDatabase made = largeDatabase();
  return made;
}

std::string fileOf(const char* name) {
  const std::string path = folder().file(name);
  database().saveToFile(path);
  return path;
}

std::size_t sizeOf(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  const off_t size = lseek(fd, 0, SEEK_END);
  close(fd);
  return static_cast<std::size_t>(size);
}

void plainRead(const std::string& path, std::string& bytes) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0 || read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      close(fd) != 0) {
    std::abort();
  }
}

void plainWrite(const std::string& path, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      close(fd) != 0) {
    std::abort();
  }
}

// Times `ours` and `plain` in turn on every iteration and reports both as MB/s of `bytes`.
template <typename Ours, typename Plain>
void againstPlain(benchmark::State& state, std::size_t bytes, Ours ours, Plain plain) {
  Clock::duration spent[2] = {};
  int iteration = 0;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool oursNow = (turn + iteration) % 2 == 0;
      const auto start = Clock::now();
      if (oursNow) {
        ours();
      } else {
        plain();
      }
      spent[oursNow ? 0 : 1] += Clock::now() - start;
    }
    ++iteration;
  }
  const double megabytes = static_cast<double>(bytes) * iteration / 1e6;
  const double oursSeconds = std::chrono::duration<double>(spent[0]).count();
  const double plainSeconds = std::chrono::duration<double>(spent[1]).count();
  state.counters["ours_MB_per_s"] = megabytes / oursSeconds;
  state.counters["plain_MB_per_s"] = megabytes / plainSeconds;
  state.counters["ours_over_plain"] = oursSeconds / plainSeconds;
}

void Load(benchmark::State& state, const char* name) {
  const std::string path = fileOf(name);
  std::string bytes(sizeOf(path), '\0');
  blendstore::FormulationDatabase loaded;
  againstPlain(
      state, bytes.size(), [&] { loaded.loadFromFile(path); }, [&] { plainRead(path, bytes); });
  if (loaded.colorCount() != 10000) state.SkipWithError("the database did not load whole");
}

void Save(benchmark::State& state, const char* name) {
  const std::string path = fileOf(name);
  const std::string plainPath = path + ".plain";
  const std::string bytes(sizeOf(path), 'x');
  againstPlain(
      state, bytes.size(), [&] { database().saveToFile(path); },
      [&] { plainWrite(plainPath, bytes); });
}

BENCHMARK_CAPTURE(Load, binary, "load.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, text, "load.csv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Save, binary, "save.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Save, text, "save.csv")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
