#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "krx520_emulator/Frame.h"

namespace krx520_emulator {

// A misbehaviour of the emulated device, armed for the next requests that match it, so that
// tests can show how the host copes with a device or a line that does not behave.
// Made by one of the factories, narrowed with on() and times(), handed to
// EmulatedDevice::injectFault. Several armed faults may hit the same request.
struct Fault {
  enum class Kind {
    NoReply,          // the request is taken in and never answered
    LateReply,        // the answer leaves `delay` after the request came in
    ReplyFromModule,  // the answer carries module `argument` instead of the request's
    SplitReply,       // the answer frame leaves as `argument` bytes, a pause of `delay`, the rest
    StrayByte,        // one extra byte `argument` goes out just before the answer
    NoPageConfirmation,     // a page write keeps its bytes and is never confirmed
    LatePageConfirmation,   // a page write is confirmed `delay` after its last byte came in
    PageConfirmationValue,  // a page write is confirmed with the value `argument`
    HangUp,                 // instead of answering, the device drops the line (closes its end)
  };
  static constexpr int kEvery = -1;
  static constexpr int kAny = -1;

  static Fault noReply() { return Fault(Kind::NoReply); }
  static Fault lateReply(std::chrono::milliseconds delay) { return Fault(Kind::LateReply, delay); }
  static Fault replyFromModule(std::uint8_t module) {
    return Fault(Kind::ReplyFromModule, {}, module);
  }
  static Fault splitReply(std::size_t firstPart, std::chrono::milliseconds pause) {
    return Fault(Kind::SplitReply, pause, static_cast<std::uint32_t>(firstPart));
  }
  static Fault strayByte(std::uint8_t byte) { return Fault(Kind::StrayByte, {}, byte); }
  static Fault noPageConfirmation() { return Fault(Kind::NoPageConfirmation); }
  static Fault latePageConfirmation(std::chrono::milliseconds delay) {
    return Fault(Kind::LatePageConfirmation, delay);
  }
  static Fault pageConfirmationValue(std::uint32_t value) {
    return Fault(Kind::PageConfirmationValue, {}, value);
  }
  static Fault hangUp() { return Fault(Kind::HangUp); }

  // Only requests to this module (and address) are hit; by default every request is.
  Fault& on(int moduleNumber, int addressNumber = kAny) {
    module = moduleNumber;
    address = addressNumber;
    return *this;
  }
  // How many matching requests are hit before the fault disarms; kEvery never disarms.
  Fault& times(int count) {
    remaining = count;
    return *this;
  }

  // The page-confirmation kinds hit page writes only (module 29, direction 'w').
  bool matches(const Frame& request) const;
  bool isPageConfirmationFault() const {
    return kind == Kind::NoPageConfirmation || kind == Kind::LatePageConfirmation ||
           kind == Kind::PageConfirmationValue;
  }

  Kind kind;
  std::chrono::milliseconds delay{0};
  std::uint32_t argument = 0;
  int module = kAny;
  int address = kAny;
  int remaining = 1;

 private:
  explicit Fault(Kind k, std::chrono::milliseconds d = {}, std::uint32_t arg = 0)
      : kind(k), delay(d), argument(arg) {}
};

}  // namespace krx520_emulator
