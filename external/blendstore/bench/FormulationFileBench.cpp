// Loading and saving a formulation database of 10,000 colors with 3 formulas each (3
// ingredients a formula), in the text and the binary form, each beside plain I/O of the same
// bytes: one read() into a buffer or one write() of it, timed side by side; the counters give
// MB/s of each and ours_over_plain (the goal for the binary load: at most 3).
//
// Then the peak memory of loading text files of the shapes that cost the most for their size,
// and of colors made to share a hash that has no keys, each load in a process of its own
// (optimised builds only): peak_MB beside the file's size, and peak_over_file_size (the goal:
// at most 8, plus a few MB on small files); MB_per_s shows the time growing with the size
// alone.
//
// Last, the print of a formula of one long escaped name among many unnamed ingredients, the
// shape whose print grew with the ingredients times that name, in a process of its own: its
// output_over_file_size (the goal: at most 16) and print_peak_MB, how far the resident size
// rises while it prints, which stays the same for a file four times larger.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "blendstore/Blendstore.h"
#include "krx_testing/PeakMemory.h"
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

// Text files of `megabytes` MB in the shapes that cost the most memory for their size.
std::string shapedFile(const std::string& shape, int megabytes) {
  const std::string path = folder().file(shape + std::to_string(megabytes) + ".csv");
  const std::size_t size = static_cast<std::size_t>(megabytes) * 1000 * 1000;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string text;
  if (shape == "commas") {
    // One record of empty fields, as a spreadsheet pads a row.
    text.assign(size, ',');
  } else if (shape == "tiny_colors") {
    // A new color every 12 bytes: two-letter names with one-digit L*, a* and b* values.
    text = "color,L*,a*,b*,product,quantity\n";
    for (unsigned i = 0; text.size() < size; ++i) {
      const auto letter = [](unsigned n) { return static_cast<char>('A' + n % 58); };
      text += {letter(i / 58000),
               letter(i / 1000),
               ',',
               static_cast<char>('0' + i % 10),
               ',',
               static_cast<char>('0' + i / 10 % 10),
               ',',
               static_cast<char>('0' + i / 100 % 10),
               ',',
               ',',
               '0',
               '\n'};
    }
  } else if (shape == "crafted_colors") {
    // Colors whose L* and a* give bits(L*) k1 XOR bits(a*) k2 one value for all of them, for
    // the odd multipliers k1 and k2 that a hash anyone can compute might use: such a hash puts
    // them all in one place.
    constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15ULL, k2 = 0xC2B2AE3D27D4EB4FULL;
    std::uint64_t inverse = k2;  // Newton's iteration, each step doubling the good low bits
    for (int step = 0; step < 5; ++step) inverse *= 2 - k2 * inverse;
    text = "color,L*,a*,b*,product,quantity\n";
    for (std::uint64_t i = 0; text.size() < size; ++i) {
      const double L = 50 + static_cast<double>(i) * 1e-9;
      std::uint64_t bits;
      std::memcpy(&bits, &L, sizeof bits);
      bits = (0x0123456789ABCDEFULL ^ bits * k1) * inverse;
      double a;
      std::memcpy(&a, &bits, sizeof a);
      if (!std::isfinite(a)) continue;
      char number[64];
      text += "x,";
      text.append(number, std::to_chars(number, number + sizeof number, L).ptr);
      text += ',';
      text.append(number, std::to_chars(number, number + sizeof number, a).ptr);
      text += ",0,,0\n";
    }
  } else if (shape == "long_name_ingredients") {
    // A 5000-byte name of escape characters, shown four times wider, then unnamed ingredients.
    text = "color,L*,a*,b*,product,quantity\nC,1,2,3,P,1," + std::string(5000, '\x1B') + ",1";
    while (text.size() < size) text += ",,0";
    text += "\n";
  } else if (shape == "empty_ingredients") {
    // One formula of ingredients without names, three bytes each.
    text = "color,L*,a*,b*,product,quantity\nx,0,0,0,,0";
    while (text.size() < size) text += ",,0";
    text += "\n";
  } else {
    // One long quoted name.
    text = "color,L*,a*,b*,product,quantity\n\"" + std::string(size, 'n') + "\",0,0,0,,0\n";
  }
  out << text;
  return path;
}

using krx_testing::statusKilobytes;

constexpr char kPeakLoadFlag[] = "--load-and-tell-peak-memory";

// In the fresh process: loads the file and tells how far the peak resident size rose above
// where it began, the seconds the load took and whether it loaded.
int tellPeakLoad(const char* path) {
  return krx_testing::tellPeakMemory([path] {
    try {
      blendstore::FormulationDatabase database;
      database.loadFromFile(path);
      return true;
    } catch (const std::exception&) {
      return false;
    }
  });
}

// What a child of this program wrote to `from` about its work, once it has ended.
template <typename Report>
Report reportOf(pid_t child, int from) {
  Report report;
  const bool told = read(from, &report, sizeof report) == sizeof report;
  close(from);
  int status = 0;
  waitpid(child, &status, 0);
  if (!told) std::abort();
  return report;
}

void TextLoadPeakMemory(benchmark::State& state, const char* shape) {
#if !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  state.SkipWithError("peak memory is measured in the optimised build only");
  return;
#endif
  const std::string path = shapedFile(shape, static_cast<int>(state.range(0)));
  const double fileBytes = static_cast<double>(sizeOf(path));
  krx_testing::PeakMemory worst;
  double seconds = 0;
  for (auto _ : state) {
    // A process of its own, whose memory holds nothing of the benchmarks run before.
    const krx_testing::PeakMemory load =
        krx_testing::peakMemoryInAProcessOfItsOwn(kPeakLoadFlag, path);
    state.SetIterationTime(load.seconds);
    seconds += load.seconds;
    if (load.peakBytes > worst.peakBytes) worst = load;
  }
  state.counters["file_MB"] = fileBytes / 1e6;
  state.counters["peak_MB"] = worst.peakBytes / 1e6;
  state.counters["peak_over_file_size"] = worst.peakBytes / fileBytes;
  state.counters["MB_per_s"] = fileBytes * static_cast<double>(state.iterations()) / 1e6 / seconds;
}

struct PeakPrint {
  double peakBytes = 0;
  double seconds = 0;
  bool printed = false;
};

constexpr char kPeakPrintFlag[] = "--print-and-tell-peak-memory";

// In the fresh process: loads the file, then prints it to standard output and writes to
// `resultFd` how far the peak resident size rose above where the print began (the peak is
// reset after the load) and the seconds the print took.
int tellPeakPrint(const char* path, int resultFd) {
  PeakPrint result;
  try {
    blendstore::FormulationDatabase database;
    database.loadFromFile(path);
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5" << std::flush;  // the peak resident size starts again from here
    const long before = statusKilobytes("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    database.print();
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.peakBytes = 1024.0 * static_cast<double>(statusKilobytes("VmHWM:") - before);
    result.printed = static_cast<bool>(clearRefs);
  } catch (const std::exception&) {
  }
  return write(resultFd, &result, sizeof result) == sizeof result ? 0 : 1;
}

// The print in a fresh process of this program; `printedBytes` counts what it wrote.
PeakPrint printInAProcessOfItsOwn(const std::string& path, double& printedBytes) {
  int table[2], told[2];
  if (pipe(table) != 0 || pipe(told) != 0) std::abort();
  const pid_t child = fork();
  if (child == 0) {
    dup2(table[1], STDOUT_FILENO);
    close(table[0]);
    close(table[1]);
    close(told[0]);
    const std::string resultFd = std::to_string(told[1]);
    const char* const arguments[] = {"/proc/self/exe", kPeakPrintFlag, path.c_str(),
                                     resultFd.c_str(), nullptr};
    execv("/proc/self/exe", const_cast<char* const*>(arguments));
    _exit(127);
  }
  close(table[1]);
  close(told[1]);
  printedBytes = 0;
  static char piece[1 << 16];
  for (ssize_t got; (got = read(table[0], piece, sizeof piece)) != 0;) {
    if (got < 0) std::abort();
    printedBytes += static_cast<double>(got);
  }
  close(table[0]);
  return reportOf<PeakPrint>(child, told[0]);
}

void PrintPeakMemory(benchmark::State& state) {
#if !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  state.SkipWithError("peak memory is measured in the optimised build only");
  return;
#endif
  const std::string path = shapedFile("long_name_ingredients", static_cast<int>(state.range(0)));
  const double fileBytes = static_cast<double>(sizeOf(path));
  PeakPrint worst;
  double printedBytes = 0;
  for (auto _ : state) {
    const PeakPrint print = printInAProcessOfItsOwn(path, printedBytes);
    if (!print.printed) {
      state.SkipWithError("the print's peak memory could not be measured");
      return;
    }
    state.SetIterationTime(print.seconds);
    if (print.peakBytes > worst.peakBytes) worst = print;
  }
  state.counters["file_MB"] = fileBytes / 1e6;
  state.counters["output_MB"] = printedBytes / 1e6;
  state.counters["output_over_file_size"] = printedBytes / fileBytes;
  state.counters["print_peak_MB"] = worst.peakBytes / 1e6;
}

BENCHMARK_CAPTURE(Load, binary, "load.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, text, "load.csv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Save, binary, "save.bin")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Save, text, "save.csv")->Unit(benchmark::kMillisecond);
// Sizes in MB; each load runs in a process of its own and is timed there.
#define KRX_PEAK_MEMORY(shape)                         \
  BENCHMARK_CAPTURE(TextLoadPeakMemory, shape, #shape) \
      ->Arg(5)                                         \
      ->Arg(20)                                        \
      ->UseManualTime()                                \
      ->Unit(benchmark::kMillisecond)
KRX_PEAK_MEMORY(commas);
KRX_PEAK_MEMORY(tiny_colors);
KRX_PEAK_MEMORY(crafted_colors);
KRX_PEAK_MEMORY(empty_ingredients);
KRX_PEAK_MEMORY(long_field);
BENCHMARK(PrintPeakMemory)->Arg(4)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == kPeakLoadFlag) return tellPeakLoad(argv[2]);
  if (argc == 4 && std::string(argv[1]) == kPeakPrintFlag) {
    return tellPeakPrint(argv[2], std::atoi(argv[3]));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
