// A full sample buffer (256 samples: the count, the temperature and three channels a sample,
// 770 register transactions) read from the emulated device paced at 115200 baud, side by side
// with the same 770 reads made on the bare line. At 115200 baud a request and its reply
// (18 bytes of 86.8 us) take 1.5625 ms, so 770 of them take at least 1.203 s: each side's time
// is also given as a ratio to that wire minimum (the goal for the device object: at most 1.5).
// Run it alone on a quiet machine for its figures: other work on the machine shows as pauses.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "BareLine.h"
#include "KRX520Device.h"
#include "krx520_emulator/EmulatedDevice.h"
#include "krx_testing/SideBySide.h"

namespace {

using krx520_emulator::EmulatedDevice;
using KRX520DeviceMain::KRX520Device;

constexpr int kSamples = 256;
constexpr int kTransactions = 2 + 3 * kSamples;
constexpr double kWireMinimumSeconds = kTransactions * 1.5625e-3;
constexpr int kSampleModule = 3;

// A device holding a full buffer of module 3, its line paced as a real one.
void holdFullBuffer(EmulatedDevice& device) {
  std::vector<EmulatedDevice::Sample> samples;
  for (int i = 0; i < kSamples; ++i) samples.push_back({100000 + i, 200000 + i, 300000 + i});
  device.setSamples(kSampleModule, samples);
  device.setWirePacing(true);
}

// The reads of a channel-major buffer: the count, the temperature, then channels 1, 3 and 2 of
// each sample.
std::int64_t readOnTheBareLine(krx520_bench::BareLine& line) {
  std::int64_t sum = line.read(1, 10);
  sum += line.read(83, 0);
  for (std::uint16_t i = 0; i < kSamples; ++i) {
    sum += line.read(kSampleModule, i);
    sum += line.read(kSampleModule, static_cast<std::uint16_t>(256 + i));
    sum += line.read(kSampleModule, static_cast<std::uint16_t>(512 + i));
  }
  return sum;
}

void FullSampleBuffer(benchmark::State& state) {
  EmulatedDevice forObject;
  EmulatedDevice forBareLine;
  holdFullBuffer(forObject);
  holdFullBuffer(forBareLine);
  KRX520Device device;
  device.connectToPort(forObject.portName());
  device.getFirmwareVersion();  // asked once per connection, not per buffer
  krx520_bench::BareLine bare(forBareLine.portName());

  const krx_testing::SideBySideTimes times = krx_testing::timeSideBySide(
      state,
      [&] {
        const auto buffer = device.readSampleBuffer(kSampleModule, 1000);
        if (buffer.count != kSamples) std::abort();
        return buffer.samples[kSamples - 1].adc2;
      },
      [&] { return readOnTheBareLine(bare); });
  krx_testing::reportSideBySide(state, times, 1.0, krx_testing::kMilliseconds, "object", "bare");

  const double iterations = static_cast<double>(state.iterations());
  if (iterations > 0) {
    state.counters["object_over_wire_minimum"] =
        times.oursSeconds / iterations / kWireMinimumSeconds;
    state.counters["bare_over_wire_minimum"] =
        times.theirsSeconds / iterations / kWireMinimumSeconds;
  }
}

}  // namespace

// The work waits on the line: its iterations are counted in wall-clock time.
BENCHMARK(FullSampleBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
