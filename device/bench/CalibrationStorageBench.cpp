// A full calibration written and read back, and a drift table written and read back, against the
// emulated device paced at 115200 baud, each beside the wire-time minimum of what it moved: the
// frames and page bytes of one run (taken from the device's request log) at 86.8 us a byte, one
// after the other, as the protocol has them (a request, then its reply; a page write's go-ahead,
// page bytes and confirmation). The ratio ours_over_wire is the goal's figure: at most 1.5.
// Run it alone on a quiet machine for its figures: other work on the machine shows as pauses.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "KRX520Device.h"
#include "krx520_emulator/EmulatedDevice.h"
#include "krx_testing/huemetry/CalibrationFixtures.h"

namespace {

using Clock = std::chrono::steady_clock;
using krx520_emulator::EmulatedDevice;
using KRX520DeviceMain::KRX520Device;

constexpr double kByteSeconds = 10.0 / 115200.0;  // start bit, 8 data bits, stop bit
constexpr unsigned kFrameBytes = 9;
constexpr unsigned kPageModule = 29;
constexpr int kBlockSize = 16;

// Bytes on the line for the requests in the log, in the order the protocol moves them.
double wireSeconds(const std::vector<EmulatedDevice::Request>& log) {
  double bytes = 0;
  for (const EmulatedDevice::Request& request : log) {
    if (request.frame.module != kPageModule) {
      bytes += 2 * kFrameBytes;  // request and reply
    } else if (request.frame.direction == 'r') {
      bytes += 2 * kFrameBytes + kBlockSize;  // request, reply, page bytes
    } else {
      bytes += 3 * kFrameBytes + kBlockSize;  // request, go-ahead, page bytes, confirmation
    }
  }
  return bytes * kByteSeconds;
}

// The device object on a paced emulated device, connected as connect leaves it.
struct PacedDevice {
  PacedDevice() {
    emulator.setWirePacing(true);
    emulator.setPageSize(kBlockSize);
    device.setEEPROMBlockSize(kBlockSize);
    device.port().setPort(emulator.portName());
    device.port().open();
    device.startPollThread();
  }

  EmulatedDevice emulator;
  KRX520Device device;
};

// Runs `once` untimed to learn the wire minimum of its frames (the firmware version, read once
// per connection, stays out of it), then times it.
template <typename Once>
void timeAgainstWire(benchmark::State& state, PacedDevice& paced, Once once) {
  once();
  paced.emulator.clearRequests();
  once();
  const double wire = wireSeconds(paced.emulator.requests());
  Clock::duration total{};
  for (auto _ : state) {
    const auto start = Clock::now();
    once();
    total += Clock::now() - start;
  }
  const double ours =
      std::chrono::duration<double>(total).count() / static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours * 1e3;
  state.counters["wire_ms"] = wire * 1e3;
  state.counters["ours_over_wire"] = ours / wire;
}

void CalibrationWrite(benchmark::State& state) {
  PacedDevice paced;
  const huemetry::CalibrationParameters calibration = calibration_fixtures::chartCalibration();
  timeAgainstWire(state, paced, [&] { paced.device.writeCalibrationParameters(calibration); });
}

// The full read: the targets with their mask, both black/white sets and dates, and the drift
// table, all stored.
void CalibrationRead(benchmark::State& state) {
  PacedDevice paced;
  const huemetry::CalibrationParameters calibration = calibration_fixtures::chartCalibration();
  paced.device.writeCalibrationParameters(calibration);
  paced.device.writeTemperatureDriftParameters(calibration.temperatureDriftParameters);
  timeAgainstWire(state, paced,
                  [&] { benchmark::DoNotOptimize(paced.device.readCalibrationParameters()); });
}

void DriftTableWrite(benchmark::State& state) {
  PacedDevice paced;
  const huemetry::TemperatureDriftParameters table = calibration_fixtures::flatDrift();
  timeAgainstWire(state, paced, [&] { paced.device.writeTemperatureDriftParameters(table); });
}

void DriftTableRead(benchmark::State& state) {
  PacedDevice paced;
  paced.device.writeTemperatureDriftParameters(calibration_fixtures::flatDrift());
  timeAgainstWire(state, paced,
                  [&] { benchmark::DoNotOptimize(paced.device.readTemperatureDriftParameters()); });
}

}  // namespace

BENCHMARK(CalibrationWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(CalibrationRead)->Unit(benchmark::kMillisecond);
BENCHMARK(DriftTableWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(DriftTableRead)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
