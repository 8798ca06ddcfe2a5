// Loading and saving a formulation database of 10,000 colors with 3 formulas each (3
// ingredients a formula), in the text and the binary form, each beside plain I/O of the same
// bytes: one read() into a buffer or one write() of it, timed side by side; the counters give
// MB/s of each and ours_over_plain (the goal for the binary load: at most 3).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "blendstore/Blendstore.h"
#include "krx_testing/SideBySide.h"
#include "krx_testing/TemporaryFolder.h"

namespace {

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

// MB/s of our load or save and of the plain I/O, and ours_over_plain: how many times the plain
// I/O's time ours takes.
void report(benchmark::State& state, std::size_t bytes, const krx_testing::SideBySideTimes& times) {
  const double megabytes =
      static_cast<double>(bytes) * static_cast<double>(state.iterations()) / 1e6;
  if (megabytes <= 0.0) return;
  state.counters["ours_MB_per_s"] = megabytes / times.oursSeconds;
  state.counters["plain_MB_per_s"] = megabytes / times.theirsSeconds;
  state.counters["ours_over_plain"] = times.oursSeconds / times.theirsSeconds;
}

void Load(benchmark::State& state, const char* name) {
  const std::string path = fileOf(name);
  std::string bytes(sizeOf(path), '\0');
  blendstore::FormulationDatabase loaded;
  const auto times = krx_testing::timeSideBySide(
      state,
      [&] {
        loaded.loadFromFile(path);
        return loaded.colorCount();
      },
      [&] {
        plainRead(path, bytes);
        return bytes[0];
      });
  report(state, bytes.size(), times);
  if (loaded.colorCount() != 10000) state.SkipWithError("the database did not load whole");
}

void Save(benchmark::State& state, const char* name) {
  const std::string path = fileOf(name);
  const std::string plainPath = path + ".plain";
  const std::string bytes(sizeOf(path), 'x');
  const auto times = krx_testing::timeSideBySide(
      state,
      [&] {
        database().saveToFile(path);
        return 0;
      },
      [&] {
        plainWrite(plainPath, bytes);
        return 0;
      });
  report(state, bytes.size(), times);
}

BENCHMARK_CAPTURE(Load, binary, "load.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, text, "load.csv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Save, binary, "save.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Save, text, "save.csv")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
