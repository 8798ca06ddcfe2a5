#pragma once
// Times the kit's code and a peer (another library, plain I/O, a literal algorithm) on the same
// work in every benchmark iteration, alternating which goes first so that neither profits from
// the other warming the caches, and reports both and their ratio as counters.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace krx_testing {

struct SideBySideTimes {
  double oursSeconds = 0.0;
  double theirsSeconds = 0.0;
};

// Runs `ours` and `theirs` once each per iteration; what they answer is kept from the
// optimiser.
template <typename Ours, typename Theirs>
SideBySideTimes timeSideBySide(benchmark::State& state, Ours ours, Theirs theirs) {
  using Clock = std::chrono::steady_clock;
  Clock::duration oursTime{}, theirsTime{};
  bool oursFirst = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const auto start = Clock::now();
      if (oursFirst == (turn == 0)) {
        benchmark::DoNotOptimize(ours());
        oursTime += Clock::now() - start;
      } else {
        benchmark::DoNotOptimize(theirs());
        theirsTime += Clock::now() - start;
      }
    }
    oursFirst = !oursFirst;
  }
  return {std::chrono::duration<double>(oursTime).count(),
          std::chrono::duration<double>(theirsTime).count()};
}

// The unit of the time counters and the factor from seconds to it.
struct TimeUnit {
  const char* suffix;
  double perSecond;
};
inline constexpr TimeUnit kNanoseconds{"ns", 1e9};
inline constexpr TimeUnit kMilliseconds{"ms", 1e3};

// Sets the counters <ours>_<unit> and <theirs>_<unit>, the time of one item (a color, a pair,
// a file), and <theirs>_over_<ours>, how many times faster ours is (above 1: ours is faster).
inline void reportSideBySide(benchmark::State& state, const SideBySideTimes& times,
                             double itemsPerIteration, TimeUnit unit, const std::string& ours,
                             const std::string& theirs) {
  const double items = static_cast<double>(state.iterations()) * itemsPerIteration;
  if (items <= 0.0) return;
  const double oursTime = times.oursSeconds * unit.perSecond / items;
  const double theirsTime = times.theirsSeconds * unit.perSecond / items;
  state.counters[ours + "_" + unit.suffix] = oursTime;
  state.counters[theirs + "_" + unit.suffix] = theirsTime;
  state.counters[theirs + "_over_" + ours] = oursTime > 0.0 ? theirsTime / oursTime : 0.0;
}

}  // namespace krx_testing
