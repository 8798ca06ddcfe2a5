// The polling thread: it reads every frame the device sends, hands replies to the waiting
// transaction, moves the raw bytes of page transfers and signals button frames.

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "KRX520Device.h"
#include "KRX520DeviceModules.h"
#include "RegisterFrame.h"

namespace KRX520DeviceMain {

using krx520_device_library::EEPROMBlock;
using krx520_device_library::Register;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// One polling period: the longest a step waits for a frame, and so what an idle connection
// costs (one look every period) and how soon the thread notices it is to stop.
constexpr std::uint32_t kPollPeriodMs = 5;
constexpr milliseconds kPollPeriod(kPollPeriodMs);
// The device confirms a page write within 16 polling periods.
constexpr milliseconds kConfirmationTime(16 * kPollPeriodMs);
// Page bytes follow their frame back to back: a page whose bytes stop coming for this long is
// given up (its transaction then gets no reply).
constexpr milliseconds kPageByteGap(100);
// Button frames that no button wait has taken yet; the oldest go first.
constexpr std::size_t kMaxButtonFrames = 64;
// A device answers a request within a few milliseconds: a reply that hasn't come this long after
// the polling thread was asked to stop is not waited for.
constexpr milliseconds kReplyOnItsWay(100);

class FrameCutShort : public std::runtime_error {
 public:
  FrameCutShort() : std::runtime_error("frame cut short") {}
};

// Bytes a page transfer moves: only the two block sizes that fit the page buffers move any.
std::size_t pageSizeOf(int blockSize) {
  return blockSize == 16 || blockSize == 32 ? static_cast<std::size_t>(blockSize) : 0;
}

std::uint32_t millisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
  return static_cast<std::uint32_t>(std::clamp<long long>(left, 0, kPollPeriodMs));
}

}  // namespace

void pollLoop(KRX520Device* device) {
  while (!device->stopPolling.load()) {
    if (!device->pollStep()) {
      // A failed line (a hang-up, a closed port) fails again at once: look again one period
      // later instead of spinning.
      std::this_thread::sleep_for(milliseconds(kPollPeriodMs));
    }
  }
  device->takeReplyOnItsWay();
  device->pollingEnded();
}

void KRX520Device::startPollThread() {
  if (pollThread.joinable()) return;
  stopPolling.store(false);
  {
    std::lock_guard<std::mutex> lock(responseMutex);
    responseReady = false;
    goAheadDue = false;
    partialFrameBytes = 0;
    replyOnItsWay = false;
    // Presses that no wait took before this connection are not its gestures.
    buttonFrames.clear();
    polling = true;
  }
  try {
    pollThread = std::thread(pollLoop, this);
  } catch (...) {
    pollingEnded();
    throw;
  }
}

void KRX520Device::stopPollThread() {
  if (!pollThread.joinable()) return;
  stopPolling.store(true);
  pollThread.join();
}

void KRX520Device::takeReplyOnItsWay() {
  // A transaction that saw this thread running before the stop holds sendMutex until its request
  // is written: the drain begins once that request is out, and every look from then on finds
  // the stop. A write gives up within the port's write time-out.
  { std::lock_guard<std::mutex> sending(sendMutex); }
  // Left on the line, the reply would reach the next connection, whose first request (the
  // handshake) would take it as its own, since replies are matched by module only.
  const Clock::time_point until = Clock::now() + kReplyOnItsWay;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(responseMutex);
      if (!replyOnItsWay || responseReady) return;
    }
    if (Clock::now() >= until || !pollStep()) return;
  }
}

void KRX520Device::pollingEnded() {
  {
    std::lock_guard<std::mutex> lock(responseMutex);
    polling = false;
    ++pollingEnds;
  }
  // A transaction still waiting can get no reply any more.
  responseCv.notify_all();
}

void KRX520Device::processIncoming() { pollStep(); }

void KRX520Device::setPolledByCaller(bool polled) {
  std::lock_guard<std::mutex> lock(responseMutex);
  polledByCaller = polled;
}

bool KRX520Device::pollStep() {
  std::lock_guard<std::mutex> reading(serialReadMutex);
  try {
    if (!frameWaiting()) return true;
    const Register frame = readFrame();
    keepLastMessage(frame);
    const std::size_t pageSize = pageSizeOf(eepromBlockSize.load());
    if (frame.module == kButtonModule) {
      signalButton(frame);
    } else if (frame.module == kPageModule && frame.direction == DIRECTION_READ) {
      receivePage(frame, pageSize);
    } else if (frame.module == kPageModule && takeGoAhead()) {
      sendPage(pageSize);
    } else {
      handOver(frame, nullptr, 0);
    }
    return true;
  } catch (...) {
    // The frame under way is given up and no reply is handed over for it.
    return false;
  }
}

bool KRX520Device::frameWaiting() {
  // While part of a frame waits, the port's wait looks again each time the missing bytes could
  // have come. Once they are overdue (a lost or stray byte leaves a part that nothing completes
  // until the next frame comes), that would look every byte time for as long as the part stays:
  // the step sleeps its period instead and counts once, so a frame completed later is still read
  // within a period.
  const bool overdue = partialFrameBytes > 0 && Clock::now() - partialFrameSince >= kPollPeriod;
  std::size_t waiting = 0;
  if (overdue) {
    std::this_thread::sleep_for(kPollPeriod);
    waiting = serialPort->available();
  } else {
    waiting = serialPort->waitForBytes(kFrameSize, kPollPeriodMs);
  }
  if (waiting == 0 || waiting >= kFrameSize) {
    partialFrameBytes = 0;
  } else if (waiting != partialFrameBytes) {
    partialFrameBytes = waiting;
    partialFrameSince = Clock::now();
  }
  return waiting >= kFrameSize;
}

Register KRX520Device::readFrame() {
  std::uint8_t bytes[kFrameSize];
  if (serialPort->read(bytes, kFrameSize) < kFrameSize) throw FrameCutShort();
  return decodeFrame(bytes);
}

void KRX520Device::keepLastMessage(const Register& frame) {
  std::lock_guard<std::mutex> lock(responseMutex);
  lastMessage = frame;
}

void KRX520Device::signalButton(const Register& frame) {
  // The event is set under the lock, so that a button wait that takes this frame and resets
  // the event can't leave it set with no frame behind it.
  std::lock_guard<std::mutex> lock(responseMutex);
  if (buttonFrames.size() == kMaxButtonFrames) buttonFrames.pop_front();
  // Stamped under the lock, so that the frames' times run in their order.
  buttonFrames.push_back(KeptButtonFrame{frame, Clock::now()});
  buttonEvent.set();
}

void KRX520Device::handOver(const Register& frame, const std::uint8_t* pageBytes,
                            std::size_t pageSize) {
  {
    std::lock_guard<std::mutex> lock(responseMutex);
    reply = frame;
    if (pageBytes != nullptr) std::memcpy(readBlock.data, pageBytes, pageSize);
    responseReady = true;
  }
  responseCv.notify_all();
}

void KRX520Device::receivePage(const Register& frame, std::size_t pageSize) {
  std::uint8_t page[sizeof readBlock.data] = {};
  if (readPageBytes(page, pageSize)) handOver(frame, page, pageSize);
}

bool KRX520Device::readPageBytes(std::uint8_t* into, std::size_t count) {
  std::size_t got = 0;
  Clock::time_point lastByte = Clock::now();
  while (got < count) {
    // The page is given up only when a look made after the gap finds nothing: bytes that came
    // while this thread was kept off the processor are still taken. Once the thread is to stop,
    // the page is given up at the first look that finds nothing, but the bytes that have come
    // are read, so that they are not taken for frames.
    const bool gapOver = Clock::now() - lastByte >= kPageByteGap;
    const std::size_t waiting = serialPort->waitForBytes(count - got, gapOver ? 0 : kPollPeriodMs);
    if (waiting == 0) {
      if (gapOver || stopPolling.load()) return false;
      continue;
    }
    const std::size_t read = serialPort->read(into + got, std::min(waiting, count - got));
    if (read > 0) {
      got += read;
      lastByte = Clock::now();
    }
  }
  return true;
}

bool KRX520Device::takeGoAhead() {
  std::lock_guard<std::mutex> lock(responseMutex);
  if (!goAheadDue) return false;
  goAheadDue = false;
  return true;
}

void KRX520Device::sendPage(std::size_t pageSize) {
  // The go-ahead is answered with writeBlock's bytes even when its page write has given up:
  // the device takes the next bytes as page data whatever they are, so sending nothing would
  // put the line out of step.
  EEPROMBlock page;
  {
    std::lock_guard<std::mutex> lock(responseMutex);
    page = writeBlock;
  }
  if (pageSize > 0 && serialPort->write(page.data, pageSize) < pageSize) return;

  const Clock::time_point deadline = Clock::now() + kConfirmationTime;
  while (!stopPolling.load() && Clock::now() < deadline) {
    if (serialPort->waitForBytes(kFrameSize, millisecondsUntil(deadline)) < kFrameSize) continue;
    const Register next = readFrame();
    keepLastMessage(next);
    if (next.module == kButtonModule) {
      // A button may go down or up at any moment: signalled as ever, and the look goes on.
      signalButton(next);
      continue;
    }
    // The confirmation is the page write's reply; a frame of any other module ends the look
    // without a reply.
    if (next.module == kPageModule) handOver(next, nullptr, 0);
    return;
  }
}

}  // namespace KRX520DeviceMain
