#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace krx520_emulator {

// What the device has still to send, in order, each piece with the earliest time it may
// leave; optionally paced at the line's speed, one byte at a time, each byte due one byte time
// after the one before it (a byte written late is followed at once by those already due).
class WireQueue {
 public:
  using Clock = std::chrono::steady_clock;
  // One byte at 115200 baud, 8N1: ten bits of 8.68 us.
  static constexpr std::chrono::nanoseconds kByteTime{86806};

  // `bytes` leave no earlier than `notBefore` and no earlier than `gap` after the piece
  // before them has gone out entirely.
  void push(std::vector<std::uint8_t> bytes, Clock::time_point notBefore,
            std::chrono::nanoseconds gap = std::chrono::nanoseconds::zero());
  // Writes whatever is due to the non-blocking `descriptor`; answers the time at which the
  // next piece or byte is due, Clock::time_point::max() when nothing is left.
  Clock::time_point send(int descriptor, bool paced);
  // The last write found the line full: wait until it can take bytes again.
  bool waitsForRoom() const { return waitsForRoom_; }
  void clear();

 private:
  struct Piece {
    std::vector<std::uint8_t> bytes;
    std::size_t sent = 0;
    Clock::time_point notBefore;
    std::chrono::nanoseconds gap;
  };

  std::deque<Piece> pieces_;
  Clock::time_point lastPieceDone_{};
  Clock::time_point nextByte_{};
  bool waitsForRoom_ = false;
};

}  // namespace krx520_emulator
