// Register transactions per second against the emulated device paced at 115200 baud, side by
// side with the bare line: the same request written and its reply read straight from the
// pseudo-terminal, the most any host gets from this line. At 115200 baud a request and its
// reply (18 bytes of 86.8 us) take 1.5625 ms: 640 transactions a second is the wire's limit,
// and each rate is also given as a ratio to it. Each iteration runs one of each, in turns.
// Run it alone on a quiet machine for its figures: other work on the machine shows as pauses.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <vector>

#include "BareLine.h"
#include "KRX520Device.h"
#include "krx520_emulator/EmulatedDevice.h"
#include "krx_testing/SideBySide.h"

namespace {

using Clock = std::chrono::steady_clock;
using krx520_device_library::Register;
using krx520_emulator::EmulatedDevice;
using KRX520DeviceMain::KRX520Device;

constexpr double kWireLimitPerSecond = 640.0;
const Register kIdentification(1, 9, 0);

struct Rates {
  double mean;
  double median;
};

// Transactions a second from the seconds each took.
Rates ratesOf(std::vector<double> seconds) {
  if (seconds.empty()) return {0.0, 0.0};
  const double total = std::accumulate(seconds.begin(), seconds.end(), 0.0);
  const auto middle = seconds.begin() + static_cast<std::ptrdiff_t>(seconds.size() / 2);
  std::nth_element(seconds.begin(), middle, seconds.end());
  return {static_cast<double>(seconds.size()) / total, 1.0 / *middle};
}

void RegisterTransactions(benchmark::State& state) {
  EmulatedDevice forObject;
  EmulatedDevice forBareLine;
  forObject.setWirePacing(true);
  forBareLine.setWirePacing(true);
  KRX520Device device;
  device.port().setPort(forObject.portName());
  device.port().open();
  device.startPollThread();
  krx520_bench::BareLine bare(forBareLine.portName());

  // Each side also keeps the time of every transaction for the median.
  std::vector<double> objectTimes, bareTimes;
  const auto timed = [](std::vector<double>& times, auto transaction) {
    const auto start = Clock::now();
    const int answer = transaction();
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    return answer;
  };
  const krx_testing::SideBySideTimes times = krx_testing::timeSideBySide(
      state,
      [&] {
        return timed(objectTimes, [&] { return device.readRegister(kIdentification, 1000); });
      },
      [&] { return timed(bareTimes, [&] { return bare.read(1, 9); }); });
  krx_testing::reportSideBySide(state, times, 1.0, krx_testing::kMilliseconds, "object", "bare");

  // The mean rate counts every pause the machine's other work caused; the rate of the median
  // transaction shows what the line and the library give when nothing else is in the way.
  const Rates objectRates = ratesOf(objectTimes);
  const Rates bareRates = ratesOf(bareTimes);
  state.counters["object_per_s"] = objectRates.mean;
  state.counters["object_over_640"] = objectRates.mean / kWireLimitPerSecond;
  state.counters["object_median_over_640"] = objectRates.median / kWireLimitPerSecond;
  state.counters["bare_per_s"] = bareRates.mean;
  state.counters["bare_over_640"] = bareRates.mean / kWireLimitPerSecond;
  state.counters["bare_median_over_640"] = bareRates.median / kWireLimitPerSecond;
}

}  // namespace

BENCHMARK(RegisterTransactions)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
