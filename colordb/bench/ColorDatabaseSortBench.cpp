// Sorting a full database (32,767 items, the most a database file holds) by each of the four
// keys, side by side with the literal selection sort on the same items. Each iteration sorts a
// fresh copy with both; the counters give the milliseconds of each and the ratio
// selection_over_swatchbank (how many times faster the library is).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "krx_testing/SideBySide.h"
#include "krx_testing/swatchbank/SelectionSortOracle.h"
#include "swatchbank/ColorDatabaseFactory.h"

namespace {

using swatchbank::ColorDatabaseItem;
using Clock = std::chrono::steady_clock;

constexpr unsigned kItems = 32767;

// Names from a pool of 4,000 and dates within two years, so that keys repeat as they do in a
// real collection of measures.
const std::vector<ColorDatabaseItem>& randomItems() {
  static const std::vector<ColorDatabaseItem> items = [] {
    std::vector<ColorDatabaseItem> v(kItems);
    std::mt19937 random(32767);
    std::uniform_int_distribution<unsigned> name(0, 3999), day(1, 28), month(1, 12), hour(0, 23),
        minute(0, 59), year(2023, 2024);
    for (ColorDatabaseItem& item : v) {
      std::snprintf(item.name, sizeof(item.name), "RAL %04u", name(random));
      item.date.year = year(random);
      item.date.month = month(random);
      item.date.day = day(random);
      item.date.hour = hour(random);
      item.date.minute = minute(random);
      item.date.second = minute(random);
    }
    return v;
  }();
  return items;
}

void sideBySide(benchmark::State& state, unsigned sortType) {
  const std::vector<ColorDatabaseItem>& items = randomItems();
  swatchbank::ColorDatabaseInterface* db = swatchbank::createColorDatabase();
  Clock::duration ours{}, literal{};
  for (auto _ : state) {
    db->clear();
    for (const ColorDatabaseItem& item : items) db->addItem(item);
    auto start = Clock::now();
    db->sortItems(sortType);
    ours += Clock::now() - start;

    std::vector<ColorDatabaseItem> copy = items;
    start = Clock::now();
    swatchbank_test::literalSelectionSort(copy, sortType);
    literal += Clock::now() - start;
    benchmark::DoNotOptimize(copy.data());
  }
  db->destroy();
  const krx_testing::SideBySideTimes times{std::chrono::duration<double>(ours).count(),
                                           std::chrono::duration<double>(literal).count()};
  krx_testing::reportSideBySide(state, times, 1.0, krx_testing::kMilliseconds, "swatchbank",
                                "selection");
}

void NameDescending(benchmark::State& state) { sideBySide(state, 0); }
void NameAscending(benchmark::State& state) { sideBySide(state, 1); }
void NewestFirst(benchmark::State& state) { sideBySide(state, 2); }
void OldestFirst(benchmark::State& state) { sideBySide(state, 3); }

BENCHMARK(NameDescending)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(NameAscending)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(NewestFirst)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OldestFirst)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
