#pragma once
// A growable run of bytes that, unlike std::string, leaves new room unfilled: a file is read
// straight into it without first writing zeros over every byte. It grows with realloc, which
// moves a large block by remapping its pages rather than copying them, so that growing never
// holds the old bytes and a copy of them at once.

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

namespace blendstore {

class ByteStore {
 public:
  ByteStore() = default;
  ByteStore(const ByteStore& other) { append(other.data(), other.size()); }
  ByteStore(ByteStore&& other) noexcept
      : bytes_(std::exchange(other.bytes_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  ByteStore& operator=(const ByteStore& other) {
    if (this != &other) *this = ByteStore(other);
    return *this;
  }
  ByteStore& operator=(ByteStore&& other) noexcept {
    if (this != &other) {
      std::free(bytes_);
      bytes_ = std::exchange(other.bytes_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  ~ByteStore() { std::free(bytes_); }

  const char* data() const { return bytes_; }
  char* data() { return bytes_; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return std::string_view(data(), size_); }

  void reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    void* grown = std::realloc(bytes_, capacity);
    if (grown == nullptr) throw std::bad_alloc();
    bytes_ = static_cast<char*>(grown);
    capacity_ = capacity;
  }
  // Grows to `size`; the new bytes hold whatever the memory held until written.
  void growUnfilled(std::size_t size) {
    if (size > capacity_) reserve(size < 2 * capacity_ ? 2 * capacity_ : size);
    size_ = size;
  }
  void append(const char* bytes, std::size_t count) {
    const std::size_t at = size_;
    growUnfilled(size_ + count);
    if (count != 0) std::memcpy(bytes_ + at, bytes, count);
  }
  void truncate(std::size_t size) {
    if (size < size_) size_ = size;
  }

 private:
  char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace blendstore
