#pragma once
// Times the library and a peer on the same work in every benchmark iteration, alternating which
// goes first so that neither profits from the other warming the caches.

#include <benchmark/benchmark.h>

#include <chrono>

struct SideBySideTimes {
  double oursSeconds = 0.0;
  double theirsSeconds = 0.0;
};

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
