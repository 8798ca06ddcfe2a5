/*
 * Runs the emulated device on its own thread behind a pseudo terminal. The thread reads host
 * bytes, can space them one byte time apart, and cuts them into fixed-size request frames.
 * DeviceModel answers each frame, and the reply is then altered as any matching injected faults
 * demand and queued on a WireQueue for sending. Each public EmulatedDevice method either changes
 * the shared state under the Device mutex and wakes the thread through an eventfd, or reads that
 * state under the same mutex. The thread holds the mutex except while it waits in ppoll. Each
 * request is logged with its time, and waitForRequests sleeps on a condition variable signalled
 * for each one.
 */
#include "krx520_emulator/EmulatedDevice.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "DeviceModel.h"
#include "PseudoTerminal.h"
#include "WireQueue.h"

namespace krx520_emulator {

using Clock = std::chrono::steady_clock;

// The device's thread, and the state it shares with the callers of EmulatedDevice under
// mutex_: the public members below. The line and what is under way on it are the thread's.
class EmulatedDevice::Device {
 public:
  // A button frame written to the host at its due time, without any request.
  struct ScheduledButton {
    Clock::time_point due;
    Frame frame;
  };

  Device();
  ~Device();

  void stop();
  const std::string& portName() const { return line_.slavePath(); }

  // Runs `change` on the shared state under the lock, then wakes the thread so that it
  // looks at the state again.
  template <typename Change>
  auto change(Change&& change) {
    // Declared before the lock guard, so it is destroyed after the lock is released. The thread is
    // woken even when the change throws, and does not wake only to find the mutex still held.
    struct WakeOnExit {
      const Device& device;
      ~WakeOnExit() { device.wake(); }
    } wakeOnExit{*this};
    std::lock_guard<std::mutex> lock(mutex_);
    return change(*this);
  }
  template <typename Look>
  auto look(Look&& look) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return look(*this);
  }
  // Empties the request log; a page write still under way is no longer logged.
  void forgetLog();

  DeviceModel model_;
  // Each fault is matched against every request until its count runs out.
  std::vector<Fault> faults_;
  // Kept in due order, because scheduleButton only appends times at or after the last one.
  std::deque<ScheduledButton> buttons_;
  std::vector<Request> log_;
  bool paced_ = false;
  // Set by hangUp and cleared by dropLine, which the thread runs at the start of its next pass.
  bool hangUpWanted_ = false;
  mutable std::mutex mutex_;
  // Signalled for each logged request; waitForRequests waits on it with mutex_.
  mutable std::condition_variable requestCame_;

 private:
  // A page write between its go-ahead and its last byte.
  struct PendingPage {
    Frame request;
    // Emptied by forgetLog, so finishPage never writes into a log entry that is gone.
    std::optional<std::size_t> logIndex;
    // The page-confirmation faults caught at the go-ahead, applied when the last byte arrives.
    std::vector<Fault> faults;
    std::vector<std::uint8_t> bytes;
  };

  void run();
  void wake() const;
  void drainWake();
  void readLine();
  Clock::time_point takeArrivedBytes(Clock::time_point now);
  void take(std::uint8_t byte);
  void handleRequest(const Frame& request);
  void finishPage();
  std::vector<Fault> faultsFor(const Frame& request);
  void dropLine();
  Clock::time_point releaseDueButtons(Clock::time_point now);

  PseudoTerminal line_;
  int wake_ = -1;
  WireQueue out_;
  // Bytes from the host that are still on their way along a paced line, each with the time
  // its last bit arrives.
  std::deque<std::pair<Clock::time_point, std::uint8_t>> arriving_;
  // Arrival time of the last queued byte; the next byte is timed after it.
  Clock::time_point nextArrival_{};
  // Bytes of the frame being received, until Frame::kSize are in.
  std::vector<std::uint8_t> frameBytes_;
  std::optional<PendingPage> pendingPage_;
  bool stopping_ = false;
  std::thread thread_;
};

EmulatedDevice::Device::Device() {
  // Created before the thread because run polls it at once.
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  try {
    thread_ = std::thread([this] { run(); });
  } catch (...) {
    ::close(wake_);
    // The destructor does not run when the constructor throws, so the descriptor is closed here.
    throw;
  }
}

EmulatedDevice::Device::~Device() {
  // The thread is joined before wake_ is closed, because it polls that descriptor.
  stop();
  ::close(wake_);
}

void EmulatedDevice::Device::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake();
  // The joinable check makes a second stop harmless, such as the destructor's after
  // EmulatedDevice::stop.
  if (thread_.joinable()) thread_.join();
}

void EmulatedDevice::Device::wake() const {
  const std::uint64_t one = 1;
  // A full counter already wakes the thread; nothing is lost when this write fails.
  [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
}

void EmulatedDevice::Device::drainWake() {
  std::uint64_t count;
  // Reading resets the eventfd counter to zero, so wake_ stops being readable; without this, ppoll
  // would return at once on every pass.
  [[maybe_unused]] const ssize_t got = ::read(wake_, &count, sizeof count);
}

void EmulatedDevice::Device::forgetLog() {
  log_.clear();
  if (pendingPage_) pendingPage_->logIndex.reset();
}

void EmulatedDevice::Device::run() {
  // The thread holds mutex_ for all its work and releases it only around ppoll, so callers'
  // changes land between passes.
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    // The hang-up comes first, so nothing queued is sent on a line that is about to close.
    if (hangUpWanted_) dropLine();
    Clock::time_point deadline = releaseDueButtons(Clock::now());
    // Arrived requests may drop the line (an injected hang-up), so the descriptor is taken after.
    deadline = std::min(deadline, takeArrivedBytes(Clock::now()));
    const int master = line_.masterDescriptor();
    // send writes what is due and returns the time it next has something to send.
    if (master >= 0) deadline = std::min(deadline, out_.send(master, paced_));

    pollfd watched[2] = {{wake_, POLLIN, 0}, {master, POLLIN, 0}};
    // POLLOUT is asked for only while the queue waits for room; otherwise a writable line would
    // wake the loop without end.
    if (out_.waitsForRoom()) watched[1].events |= POLLOUT;
    const nfds_t count = master >= 0 ? 2 : 1;
    timespec wait{};
    timespec* timeout = nullptr;
    // No deadline leaves the timeout null, so ppoll waits for a descriptor. A deadline 2.5 ms
    // ahead gives tv_sec 0 and tv_nsec 2500000, and one already past gives zero.
    if (deadline != Clock::time_point::max()) {
      const auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
      const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      wait.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
      wait.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
      timeout = &wait;
    }

    lock.unlock();
    const int ready = ppoll(watched, count, timeout, nullptr);
    lock.lock();
    // On a timeout or an interrupted wait, the next pass recomputes everything.
    if (ready <= 0) continue;
    if (watched[0].revents & POLLIN) drainWake();
    // POLLHUP and POLLERR also lead to readLine, where an empty or failed read drops the line.
    if (count == 2 && (watched[1].revents & (POLLIN | POLLHUP | POLLERR))) readLine();
  }
}

Clock::time_point EmulatedDevice::Device::releaseDueButtons(Clock::time_point now) {
  // With buttons due at 100 and 200 ms, a pass at 150 ms sends only the first and returns the
  // second's time as the deadline.
  while (!buttons_.empty() && buttons_.front().due <= now) {
    const auto bytes = buttons_.front().frame.toBytes();
    out_.push({bytes.begin(), bytes.end()}, now);
    buttons_.pop_front();
  }
  return buttons_.empty() ? Clock::time_point::max() : buttons_.front().due;
}

void EmulatedDevice::Device::readLine() {
  std::uint8_t buffer[256];
  // Reads continue until EAGAIN, because one wake can stand for more bytes than the buffer holds.
  while (line_.masterDescriptor() >= 0) {
    const ssize_t got = ::read(line_.masterDescriptor(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (got <= 0) {
      // No host end can ever come back on this line.
      dropLine();
      return;
    }
    const Clock::time_point now = Clock::now();
    // Stops mid-buffer when a request handled here drops the line; the rest of the buffer is
    // discarded.
    for (ssize_t i = 0; i < got && line_.masterDescriptor() >= 0; ++i) {
      // While bytes from a paced period are still queued, new bytes queue behind them with no
      // extra spacing, so their order holds.
      if (!paced_ && arriving_.empty()) {
        take(buffer[i]);
        continue;
      }
      // A paced line delivers the host's bytes one byte time apart, however fast the host
      // wrote them, so that the device takes a request in no sooner than the line allows.
      nextArrival_ =
          std::max(now, nextArrival_) + (paced_ ? WireQueue::kByteTime : Clock::duration{});
      arriving_.emplace_back(nextArrival_, buffer[i]);
    }
  }
}

Clock::time_point EmulatedDevice::Device::takeArrivedBytes(Clock::time_point now) {
  // Also stops when a taken request drops the line, since dropLine has cleared the rest.
  while (!arriving_.empty() && arriving_.front().first <= now && line_.masterDescriptor() >= 0) {
    const std::uint8_t byte = arriving_.front().second;
    arriving_.pop_front();
    take(byte);
  }
  // The next arrival becomes the loop's deadline.
  return arriving_.empty() ? Clock::time_point::max() : arriving_.front().first;
}

void EmulatedDevice::Device::take(std::uint8_t byte) {
  // During a page write, every byte belongs to the page until pageSize() bytes are in, and none is
  // parsed as a frame.
  if (pendingPage_) {
    pendingPage_->bytes.push_back(byte);
    if (pendingPage_->bytes.size() >= model_.pageSize()) finishPage();
    return;
  }
  frameBytes_.push_back(byte);
  // Frames are cut by count alone: every Frame::kSize bytes make one request.
  if (frameBytes_.size() < Frame::kSize) return;
  const Frame request = Frame::fromBytes(frameBytes_.data());
  frameBytes_.clear();
  handleRequest(request);
}

std::vector<Fault> EmulatedDevice::Device::faultsFor(const Frame& request) {
  std::vector<Fault> hit;
  // Each matching fault adds a copy of itself, and only positive counts are decremented. Faults
  // whose count reaches zero are removed after the scan, so the loop's iteration is not disturbed.
  for (Fault& fault : faults_) {
    if (!fault.matches(request)) continue;
    hit.push_back(fault);
    if (fault.remaining > 0) --fault.remaining;
  }
  faults_.erase(std::remove_if(faults_.begin(), faults_.end(),
                               [](const Fault& f) { return f.remaining == 0; }),
                faults_.end());
  return hit;
}

void EmulatedDevice::Device::handleRequest(const Frame& request) {
  const Clock::time_point now = Clock::now();
  // Logged before faults are applied, so requests that get no reply or a hang-up still appear.
  log_.push_back(Request{request, {}, now});
  requestCame_.notify_all();

  const std::vector<Fault> faults = faultsFor(request);
  auto has = [&faults](Fault::Kind kind) {
    return std::any_of(faults.begin(), faults.end(),
                       [kind](const Fault& f) { return f.kind == kind; });
  };
  // A hang-up beats every other fault. Neither it nor NoReply reaches the model, so a write they
  // catch changes nothing.
  if (has(Fault::Kind::HangUp)) {
    dropLine();
    return;
  }
  if (has(Fault::Kind::NoReply)) return;

  DeviceModel::Answer answer = model_.answer(request);
  Clock::time_point notBefore = now;
  std::size_t splitAt = Frame::kSize;
  std::chrono::milliseconds splitPause{0};
  std::vector<Fault> pageFaults;
  for (const Fault& fault : faults) {
    switch (fault.kind) {
      case Fault::Kind::LateReply:
        // With several late-reply faults, the last one wins; the delay counts from the request's
        // arrival.
        notBefore = now + fault.delay;
        break;
      case Fault::Kind::ReplyFromModule:
        answer.reply.module = static_cast<std::uint8_t>(fault.argument);
        break;
      case Fault::Kind::SplitReply:
        // An argument of 4 sends bytes 0-3 at notBefore and bytes 4-8 splitPause later; an
        // argument of Frame::kSize or more leaves the second part empty.
        splitAt = std::min<std::size_t>(fault.argument, Frame::kSize);
        splitPause = fault.delay;
        break;
      case Fault::Kind::StrayByte:
        // Queued at arrival time, ahead of the reply.
        out_.push({static_cast<std::uint8_t>(fault.argument)}, now);
        break;
      default:
        // Fault::matches lets these hit only page writes; they wait in the pending page for the
        // confirmation.
        if (fault.isPageConfirmationFault()) pageFaults.push_back(fault);
        break;
    }
  }
  const auto reply = answer.reply.toBytes();
  out_.push({reply.begin(), reply.begin() + splitAt}, notBefore);
  out_.push({reply.begin() + splitAt, reply.end()}, notBefore, splitPause);
  // Filled only for page reads, and sent after the reply.
  out_.push(std::move(answer.pageBytes), notBefore);

  if (answer.takesPage) {
    // The request's log entry is the last one, pushed at the top of this method.
    pendingPage_ = PendingPage{request, log_.size() - 1, std::move(pageFaults), {}};
    // A zero-byte page is confirmed at once instead of taking in a byte of the next frame.
    if (model_.pageSize() == 0) finishPage();
  }
}

void EmulatedDevice::Device::finishPage() {
  // Cleared before confirming, so bytes arriving afterwards are parsed as frames again.
  PendingPage page = std::move(*pendingPage_);
  pendingPage_.reset();
  if (page.logIndex) log_[*page.logIndex].pageBytes = page.bytes;

  // The model stores the page here, before faults are looked at, so NoPageConfirmation keeps the
  // page and sends nothing.
  Frame confirmation = model_.confirmPage(page.request, page.bytes);
  Clock::time_point notBefore = Clock::now();
  for (const Fault& fault : page.faults) {
    if (fault.kind == Fault::Kind::NoPageConfirmation) return;
    // Several late-confirmation delays add up, unlike LateReply, where the last one wins.
    if (fault.kind == Fault::Kind::LatePageConfirmation) notBefore += fault.delay;
    if (fault.kind == Fault::Kind::PageConfirmationValue) confirmation.value = fault.argument;
  }
  const auto bytes = confirmation.toBytes();
  out_.push({bytes.begin(), bytes.end()}, notBefore);
}

void EmulatedDevice::Device::dropLine() {
  // Queued output, bytes still arriving, the partial frame and any pending page belong to the
  // dropped connection and are discarded.
  line_.close();
  out_.clear();
  arriving_.clear();
  frameBytes_.clear();
  pendingPage_.reset();
  // Cleared here, so a hang-up caused by an injected fault also satisfies a pending hangUp call.
  hangUpWanted_ = false;
}

EmulatedDevice::EmulatedDevice() : device_(std::make_unique<Device>()) {}

EmulatedDevice::~EmulatedDevice() = default;

const std::string& EmulatedDevice::portName() const { return device_->portName(); }

void EmulatedDevice::stop() { device_->stop(); }

void EmulatedDevice::setFirmwareVersion(unsigned majorNumber, unsigned minorNumber, unsigned build,
                                        unsigned revision) {
  device_->change(
      [&](Device& d) { d.model_.setFirmwareVersion(majorNumber, minorNumber, build, revision); });
}

void EmulatedDevice::setIdentificationValue(std::uint32_t value) {
  // Goes through setRegister, which ignores the read-only rule.
  setRegister(kControlModule, kIdentificationRegister, value);
}

void EmulatedDevice::setSerialNumber(std::uint32_t serialNumber) {
  setRegister(kControlModule, kSerialNumberRegister, serialNumber);
}

void EmulatedDevice::setTemperature(double celsius) {
  // The negated comparison also rejects NaN.
  if (!(std::fabs(celsius) <= 100000.0))
    throw std::invalid_argument("temperature out of the device's range");
  // floor rounds toward minus infinity: 21.5 °C gives 344, and -0.03 °C gives -0.48, which rounds
  // to -1.
  const auto sixteenths = static_cast<std::int32_t>(std::floor(celsius * 16.0));
  device_->change([&](Device& d) { d.model_.setTemperatureSixteenths(sixteenths); });
}

void EmulatedDevice::setPageSize(unsigned bytes) {
  // Checked here, so a size that is too large throws instead of being clamped by the model.
  if (bytes > kEepromSize) throw std::invalid_argument("page larger than the EEPROM");
  setRegister(kControlModule, kPageSizeRegister, bytes);
}

void EmulatedDevice::setSamples(unsigned module, const std::vector<Sample>& samples) {
  // Both checks run before the lock, so nothing is written when the call is rejected.
  if (!DeviceModel::isSampleModule(module)) throw std::out_of_range("not a sample module");
  if (samples.size() > kSampleCapacity)
    throw std::out_of_range("more samples than the buffer holds");
  device_->change([&](Device& d) {
    // Samples past the new count keep their old values, and the count register is set to the new
    // size.
    for (unsigned i = 0; i < samples.size(); ++i)
      d.model_.setSample(module, i, samples[i].channel1, samples[i].channel2, samples[i].channel3);
    d.model_.setRegister(kControlModule, kSampleCountRegister,
                         static_cast<std::uint32_t>(samples.size()));
  });
}

void EmulatedDevice::setRegister(unsigned module, unsigned address, std::uint32_t value) {
  device_->change([&](Device& d) { d.model_.setRegister(module, address, value); });
}

std::uint32_t EmulatedDevice::registerValue(unsigned module, unsigned address) const {
  return device_->look([&](const Device& d) { return d.model_.registerValue(module, address); });
}

void EmulatedDevice::setEeprom(unsigned address, const std::vector<std::uint8_t>& bytes) {
  device_->change([&](Device& d) { d.model_.setEeprom(address, bytes); });
}

std::vector<std::uint8_t> EmulatedDevice::eeprom(unsigned address, unsigned count) const {
  return device_->look([&](const Device& d) { return d.model_.eeprom(address, count); });
}

void EmulatedDevice::setStatus(unsigned module, unsigned address, std::int8_t status) {
  device_->change([&](Device& d) { d.model_.setStatus(module, address, status); });
}

void EmulatedDevice::scheduleButton(unsigned button, unsigned value,
                                    std::chrono::milliseconds after) {
  Frame frame;
  frame.direction = Frame::kWrite;
  frame.module = kButtonModule;
  frame.address = static_cast<std::uint16_t>(button);
  frame.value = value;
  device_->change([&](Device& d) {
    // While buttons are queued, each delay counts from the last one's due time. Two calls of 100
    // ms fall at now+100 and now+200 ms.
    const Clock::time_point base = d.buttons_.empty() ? Clock::now() : d.buttons_.back().due;
    d.buttons_.push_back(Device::ScheduledButton{base + after, frame});
  });
}

void EmulatedDevice::injectFault(const Fault& fault) {
  device_->change([&](Device& d) { d.faults_.push_back(fault); });
}

void EmulatedDevice::clearFaults() {
  device_->change([](Device& d) { d.faults_.clear(); });
}

void EmulatedDevice::setWirePacing(bool paced) {
  device_->change([&](Device& d) { d.paced_ = paced; });
}

void EmulatedDevice::hangUp() {
  device_->change([](Device& d) { d.hangUpWanted_ = true; });
}

std::vector<EmulatedDevice::Request> EmulatedDevice::requests() const {
  // Returns a copy taken under the lock.
  return device_->look([](const Device& d) { return d.log_; });
}

bool EmulatedDevice::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  // Counts every log entry since the last clearRequests, not only entries that arrived after this
  // call.
  std::unique_lock<std::mutex> lock(device_->mutex_);
  return device_->requestCame_.wait_for(lock, timeout,
                                        [&] { return device_->log_.size() >= count; });
}

void EmulatedDevice::clearRequests() {
  device_->change([](Device& d) { d.forgetLog(); });
}

}  // namespace krx520_emulator
