#pragma once
// A growable run of bytes that, unlike std::string, leaves new room unfilled: a file is read
// straight into it without first writing zeros over every byte.

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace blendstore {

class ByteStore {
 public:
  ByteStore() = default;
  ByteStore(const ByteStore& other) { append(other.data(), other.size()); }
  ByteStore(ByteStore&& other) noexcept
      : bytes_(std::move(other.bytes_)), size_(other.size_), capacity_(other.capacity_) {
    other.size_ = other.capacity_ = 0;
  }
  ByteStore& operator=(const ByteStore& other) {
    if (this != &other) *this = ByteStore(other);
    return *this;
  }
  ByteStore& operator=(ByteStore&& other) noexcept {
    bytes_ = std::move(other.bytes_);
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.size_ = other.capacity_ = 0;
    return *this;
  }

  const char* data() const { return bytes_.get(); }
  char* data() { return bytes_.get(); }
  std::size_t size() const { return size_; }
  std::string_view view() const { return std::string_view(data(), size_); }

  void reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (size_ != 0) std::memcpy(grown.get(), bytes_.get(), size_);
    bytes_ = std::move(grown);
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
    if (count != 0) std::memcpy(bytes_.get() + at, bytes, count);
  }
  void truncate(std::size_t size) {
    if (size < size_) size_ = size;
  }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace blendstore
