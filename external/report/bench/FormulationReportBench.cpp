// The report of a formula of 1,000,000 ingredients beside the report of one of 40, timed side
// by side: only the rows that fit on the page are drawn (37 at most), so the time of saveToFile
// does not grow with the ingredients beyond them; the goal: forty_over_million about 1 (0.8 at
// least). Then the peak memory of each report, each in a process of its own with its formula
// built before (optimised builds only): the goal, million_over_forty about 1 as well.
//
// Then pictures whose zlib stream goes on after their rows with 3,800 runs of 16 MiB of zeros,
// 62 MB files that unpack to 64 GB: an 8 x 8 picture and one at the pixel limit (4096 x 4096
// RGB, rows of 50 MB), each refused by the report beside a plain read of the file into memory,
// which the report does first. The refusal inflates the rows and a margin of 1 MiB, then stops;
// the goal: the refusal well under a second, read_over_refusal about 1 for the small picture
// and 0.6 at least for the large one.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "krx520_report_manager/FormulationReport.h"
#include "krx_testing/PeakMemory.h"
#include "krx_testing/SideBySide.h"
#include "krx_testing/TemporaryFolder.h"
#include "krx_testing/krx520_report_manager/TestPictures.h"

namespace {

krx_testing::TemporaryFolder& folder() {
  static krx_testing::TemporaryFolder f;
  return f;
}

struct Formula {
  blendstore::ColorFormula formula;
  std::vector<huemetry::ColorRGB> colors;
};

Formula formulaOf(std::size_t ingredients) {
  Formula made;
  made.formula.product = "Wall paint";
  made.formula.quantity = 2.5;
  made.formula.ingredients.reserve(ingredients);
  made.colors.reserve(ingredients);
  for (std::size_t i = 0; i < ingredients; ++i) {
    made.formula.ingredients.push_back({"Pigment " + std::to_string(i), 0.5 + i % 100});
    made.colors.push_back({2.0 * (i % 128), 64, 255 - 2.0 * (i % 128), huemetry::RGB_SPACE_SRGB});
  }
  return made;
}

// The report of `made`; product picture and logos are left out (empty frames), so that the
// ingredients make most of the work. Answers true.
bool report(const Formula& made, const std::string& picture = "") {
  krx520_report_manager::FormulationReport().saveToFile(
      folder().file("report.pdf"), "Shop database", "COLOR 042",
      huemetry::ColorLab(50, 20, -30, huemetry::ColorIlluminantObserver()), made.formula, picture,
      made.colors, {folder().file("header.png"), folder().file("footer.png")}, "images\\");
  return true;
}

void ManyIngredients(benchmark::State& state) {
  static const Formula million = formulaOf(1000000);
  static const Formula forty = formulaOf(40);
  const krx_testing::SideBySideTimes times = krx_testing::timeSideBySide(
      state, [] { return report(million); }, [] { return report(forty); });
  krx_testing::reportSideBySide(state, times, 1, krx_testing::kMilliseconds, "million", "forty");
}

constexpr char kPeakFlag[] = "--report-and-tell-peak-memory";

void ManyIngredientsPeakMemory(benchmark::State& state) {
#if !defined(__OPTIMIZE__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  state.SkipWithError("peak memory is measured in the optimised build only");
  return;
#endif
  double million = 0, forty = 0;
  for (auto _ : state) {
    const krx_testing::PeakMemory ofMillion =
        krx_testing::peakMemoryInAProcessOfItsOwn(kPeakFlag, "1000000");
    const krx_testing::PeakMemory ofForty =
        krx_testing::peakMemoryInAProcessOfItsOwn(kPeakFlag, "40");
    if (!ofMillion.done || !ofForty.done) state.SkipWithError("a report failed");
    million = std::max(million, ofMillion.peakBytes);
    forty = std::max(forty, ofForty.peakBytes);
  }
  state.counters["million_peak_MB"] = million / 1e6;
  state.counters["forty_peak_MB"] = forty / 1e6;
  state.counters["million_over_forty"] = forty > 0 ? million / forty : 0;
}

// The bytes of the file at `path`, read as the report reads a picture.
std::vector<unsigned char> plainRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) std::abort();
  std::vector<unsigned char> bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  unsigned char buffer[1 << 16];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  ::close(fd);
  return bytes;
}

void LongTailPicture(benchmark::State& state) {
  const auto side = static_cast<unsigned>(state.range(0));
  const std::string picture = folder().write("tail-" + std::to_string(side) + ".png",
                                             report_test::longTailPng(side, side, 3800));
  const Formula forty = formulaOf(40);
  const krx_testing::SideBySideTimes times = krx_testing::timeSideBySide(
      state,
      [&] {
        try {
          return report(forty, picture);
        } catch (const std::runtime_error&) {
          return false;
        }
      },
      [&] { return plainRead(picture).size(); });
  krx_testing::reportSideBySide(state, times, 1, krx_testing::kMilliseconds, "refusal", "read");
}

BENCHMARK(ManyIngredients)->Unit(benchmark::kMillisecond);
BENCHMARK(ManyIngredientsPeakMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(LongTailPicture)->Arg(8)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == kPeakFlag) {
    const Formula made = formulaOf(std::strtoul(argv[2], nullptr, 10));
    folder();  // made before the work, which writes the report there
    return krx_testing::tellPeakMemory([&made] { return report(made); });
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
