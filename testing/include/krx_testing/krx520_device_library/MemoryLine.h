#pragma once
// An in-memory line for the device object: the test or fuzz target hands it the bytes the
// device "sends", and sees every byte the object writes. Waits never block: when fewer bytes
// are there than a wait asks for, the line reports a hang-up (as a dropped real line does), so
// that a polling step driven on it always ends at once.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "SerialLink.h"
#include "platform/Serial.h"

namespace krx520_device_test {

class MemoryLine : public KRX520DeviceMain::SerialLink {
 public:
  // Called after each write with what was written (from the writing thread, no lock held).
  std::function<void(const std::uint8_t*, std::size_t)> onWrite;
  // How many bytes of each write are taken; the rest is "not sent".
  std::size_t writeLimit = static_cast<std::size_t>(-1);

  void feed(const std::vector<std::uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    incoming_.insert(incoming_.end(), bytes.begin(), bytes.end());
  }
  std::size_t unread() {
    std::lock_guard<std::mutex> lock(mutex_);
    return incoming_.size();
  }
  std::vector<std::uint8_t> written() {
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
  }

  void setPort(const std::string&) override {}
  void open() override { open_ = true; }
  bool isOpen() override { return open_; }
  void close() override { open_ = false; }
  std::size_t available() override { return unread(); }
  std::size_t waitForBytes(std::size_t count, std::uint32_t) override {
    const std::size_t waiting = unread();
    if (waiting < count) throw serial::IOException("waiting for bytes", "memory line", 0);
    return waiting;
  }
  std::size_t read(std::uint8_t* buffer, std::size_t size) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t n = std::min(size, incoming_.size());
    std::copy_n(incoming_.begin(), n, buffer);
    incoming_.erase(incoming_.begin(), incoming_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
  }
  std::size_t write(const std::uint8_t* data, std::size_t size) override {
    const std::size_t n = std::min(size, writeLimit);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      written_.insert(written_.end(), data, data + n);
    }
    if (onWrite) onWrite(data, n);
    return n;
  }

 private:
  std::mutex mutex_;
  std::deque<std::uint8_t> incoming_;
  std::vector<std::uint8_t> written_;
  bool open_ = true;
};

}  // namespace krx520_device_test
