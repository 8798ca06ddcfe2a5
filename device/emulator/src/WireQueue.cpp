#include "WireQueue.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace krx520_emulator {

void WireQueue::push(std::vector<std::uint8_t> bytes, Clock::time_point notBefore,
                     std::chrono::nanoseconds gap) {
  if (bytes.empty()) return;
  pieces_.push_back(Piece{std::move(bytes), 0, notBefore, gap});
}

WireQueue::Clock::time_point WireQueue::send(int descriptor, bool paced) {
  waitsForRoom_ = false;
  while (!pieces_.empty()) {
    Piece& piece = pieces_.front();
    const Clock::time_point now = Clock::now();
    Clock::time_point due = piece.notBefore;
    if (piece.sent == 0) due = std::max(due, lastPieceDone_ + piece.gap);
    if (paced) due = std::max(due, nextByte_);
    if (due > now) return due;

    const std::size_t count = paced ? 1 : piece.bytes.size() - piece.sent;
    const ssize_t written = ::write(descriptor, piece.bytes.data() + piece.sent, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        waitsForRoom_ = true;
        return Clock::time_point::max();
      }
      // The line is gone: nothing more can leave.
      pieces_.clear();
      break;
    }
    piece.sent += static_cast<std::size_t>(written);
    // A paced byte occupies the line from its due time, not from the moment this thread got
    // round to writing it: a late byte leaves the next one due sooner, so that lateness does not
    // add up and a reply takes its line time.
    if (paced) nextByte_ = due + kByteTime;
    if (piece.sent == piece.bytes.size()) {
      lastPieceDone_ = paced ? nextByte_ : Clock::now();
      pieces_.pop_front();
    }
  }
  return Clock::time_point::max();
}

void WireQueue::clear() {
  pieces_.clear();
  waitsForRoom_ = false;
}

}  // namespace krx520_emulator
