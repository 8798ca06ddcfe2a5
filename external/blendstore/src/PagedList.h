#pragma once
// A list of records kept in pages of a fixed size rather than in one block: it grows a page at
// a time and never moves what it holds, so that growing never holds the records twice, as a
// vector does while it copies them into a larger block. A page's room stays untouched until
// records are put there.

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace blendstore {

template <typename Record>
class PagedList {
  static_assert(std::is_trivially_copyable_v<Record>, "records are copied as bytes");

 public:
  PagedList() = default;
  PagedList(const PagedList& other) {
    for (std::size_t i = 0; i < other.size_; ++i) emplace_back() = other[i];
  }
  PagedList(PagedList&& other) noexcept
      : pages_(std::move(other.pages_)), size_(std::exchange(other.size_, 0)) {
    other.pages_.clear();
  }
  PagedList& operator=(const PagedList& other) {
    if (this != &other) *this = PagedList(other);
    return *this;
  }
  PagedList& operator=(PagedList&& other) noexcept {
    if (this != &other) {
      pages_ = std::move(other.pages_);
      other.pages_.clear();
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  Record& operator[](std::size_t index) { return pages_[index >> kPageShift][index & kPageMask]; }
  const Record& operator[](std::size_t index) const {
    return pages_[index >> kPageShift][index & kPageMask];
  }
  Record& back() { return (*this)[size_ - 1]; }
  const Record& back() const { return (*this)[size_ - 1]; }

  // A new record at the end, its fields unset.
  Record& emplace_back() {
    if ((size_ >> kPageShift) == pages_.size()) {
      // Default-initialised: the page's memory is not written until records fill it. Owned
      // before the list grows, so a list that can't grow doesn't lose it.
      std::unique_ptr<Record[]> page(new Record[kPageSize]);
      pages_.push_back(std::move(page));
    }
    return (*this)[size_++];
  }
  // Keeps the first `size` records (a smaller size only).
  void shrink(std::size_t size) {
    if (size < size_) size_ = size;
  }

  class const_iterator {
   public:
    const_iterator(const PagedList& list, std::size_t index) : list_(&list), index_(index) {}
    const Record& operator*() const { return (*list_)[index_]; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator!=(const const_iterator& other) const { return index_ != other.index_; }

   private:
    const PagedList* list_;
    std::size_t index_;
  };
  const_iterator begin() const { return const_iterator(*this, 0); }
  const_iterator end() const { return const_iterator(*this, size_); }

 private:
  static constexpr std::size_t kPageShift = 12;
  static constexpr std::size_t kPageSize = std::size_t{1} << kPageShift;
  static constexpr std::size_t kPageMask = kPageSize - 1;

  std::vector<std::unique_ptr<Record[]>> pages_;
  std::size_t size_ = 0;
};

}  // namespace blendstore
