// Arbitrary bytes from the device, fed to the polling step through an in-memory line while
// transactions wait for their replies: whatever comes, every operation ends with its value or
// one of the library's codes, and nothing crashes or hangs.
//
// Input: byte 0 picks the EEPROM block size; then records of a length byte and that many bytes,
// the device's answer to each request in turn. The polling steps run as each request goes out,
// before its transaction looks for the reply.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "KRX520Device.h"
#include "krx520_device_library/KRX520DeviceTestHooks.h"
#include "krx520_device_library/KRX520Exception.h"
#include "krx_testing/krx520_device_library/MemoryLine.h"
#include "platform/NamedEvent.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using krx520_device_library::EEPROMBlock;
using krx520_device_library::Register;
using krx520_device_test::MemoryLine;
using KRX520DeviceMain::KRX520Device;

// Block sizes the device may report: the two that move pages, and some that are refused.
constexpr int kBlockSizes[] = {16, 32, 0, 8, 48, -16};
// A page is at most 32 bytes and a reply 9, so no answer needs more than a page and two frames.
constexpr std::size_t kMaxSteps = 64;

// What may end an operation: its codes.
const std::vector<int> kTransactionCodes = {0, 1, 3, 6, 14, 15, 17, 18};
const std::vector<int> kButtonCodes = {9, 10, 12, 13};

template <typename Operation>
void expectOnlyCodes(const std::vector<int>& allowed, Operation operation) {
  try {
    operation();
  } catch (const KRX520Exceptions::KRX520Exception& e) {
    for (int code : allowed) {
      if (e.code == code) return;
    }
    std::fprintf(stderr, "unexpected code %d\n", e.code);
    std::abort();
  }
}

void useOwnButtonEvent() {
  static const bool scoped = [] {
    krx520_device_library::test_hooks::setNamedEventScope("krx520-fuzz-" +
                                                          std::to_string(getpid()));
    return true;
  }();
  (void)scoped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  useOwnButtonEvent();
  static krx_platform::NamedEvent buttonEvent("ButtonStateChanged");
  buttonEvent.reset();

  std::vector<Bytes> answers;
  for (std::size_t at = 1; at < size;) {
    const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
    answers.emplace_back(data + at + 1, data + at + 1 + length);
    at += 1 + length;
  }

  auto owned = std::make_unique<MemoryLine>();
  MemoryLine* line = owned.get();
  KRX520Device device(std::move(owned));
  // The steps run from the line's write hook, in place of a polling thread.
  device.setPolledByCaller(true);
  device.setEEPROMBlockSize(kBlockSizes[data[0] % (sizeof kBlockSizes / sizeof kBlockSizes[0])]);
  std::size_t next = 0;
  line->onWrite = [&](const std::uint8_t*, std::size_t written) {
    // Page bytes the polling step sends are no request.
    if (written != 9 || next >= answers.size()) return;
    line->feed(answers[next++]);
    for (std::size_t i = 0; i < kMaxSteps && line->unread() > 0; ++i) {
      const std::size_t before = line->unread();
      device.processIncoming();
      if (line->unread() == before) break;
    }
  };

  EEPROMBlock block{};
  block.address = 0x107;
  for (int i = 0; i < 32; ++i) block.data[i] = static_cast<std::uint8_t>(i);
  std::uint8_t buffer[64] = {};
  expectOnlyCodes(kTransactionCodes, [&] { device.getFirmwareVersion(); });
  expectOnlyCodes(kTransactionCodes, [&] { device.readRegister(Register(1, 20, 0), 1000); });
  expectOnlyCodes(kTransactionCodes,
                  [&] { device.transact(DIRECTION_WRITE, Register(1, 20, 5), 1000); });
  expectOnlyCodes(kTransactionCodes, [&] { device.readRegister(Register(160, 300, 0), 1000); });
  expectOnlyCodes(kTransactionCodes, [&] { device.readEEPROMBlock(0x105, 1000); });
  expectOnlyCodes(kTransactionCodes, [&] { device.writeEEPROMBlock(&block, 1000); });
  expectOnlyCodes(kTransactionCodes, [&] { device.readEEPROM(buffer, 64, 0x100); });
  expectOnlyCodes(kTransactionCodes, [&] { device.writeEEPROM(buffer, 64, 0x200); });
  device.getLastStatus();
  // Button frames among the answers: a wait of one period for the button of the oldest takes it
  // without waiting (a wait that finds none would sleep its period).
  for (int i = 0; i < 8; ++i) {
    const std::vector<int> buttons = device.untakenButtonFrames();
    if (buttons.empty()) break;
    expectOnlyCodes(kButtonCodes, [&] { device.waitButtonEvent(buttons.front(), 0); });
  }
  return 0;
}
