#include "ColorDatabaseSort.h"

#include <cstddef>
#include <cstring>
#include <utility>

namespace swatchbank {

namespace {

// Names compare as byte strings (unsigned bytes, case-sensitive, no locale), a prefix
// before the longer name; the field bounds the comparison even without a terminating zero.
int compareNames(const ColorDatabaseItem& a, const ColorDatabaseItem& b) {
  return std::strncmp(a.name, b.name, sizeof(a.name));
}

// Whether `candidate` must come before `best` under the key; strict, so equal keys never move.
using ComesFirst = bool (*)(const ColorDatabaseItem& candidate, const ColorDatabaseItem& best);

bool nameDescending(const ColorDatabaseItem& candidate, const ColorDatabaseItem& best) {
  return compareNames(best, candidate) < 0;
}
bool nameAscending(const ColorDatabaseItem& candidate, const ColorDatabaseItem& best) {
  return compareNames(best, candidate) > 0;
}
bool newestFirst(const ColorDatabaseItem& candidate, const ColorDatabaseItem& best) {
  return best.date.compare(candidate.date) < 0;
}
bool oldestFirst(const ColorDatabaseItem& candidate, const ColorDatabaseItem& best) {
  return best.date.compare(candidate.date) > 0;
}

ComesFirst keyOf(unsigned sortType) {
  switch (sortType) {
    case SORT_NAME_DESCENDING: return nameDescending;
    case SORT_NAME_ASCENDING: return nameAscending;
    case SORT_DATE_NEWEST_FIRST: return newestFirst;
    case SORT_DATE_OLDEST_FIRST: return oldestFirst;
    default: return nullptr;
  }
}

// A tournament tree over the positions still to be placed: every node holds the leftmost
// position of its range whose item comes first, so the root answers the selection sort's
// "first best item of [k, n)" once positions before k have been taken out. Exchanging two
// items changes two leaves; each change costs O(log n) comparisons.
class LeftmostFirstTree {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  LeftmostFirstTree(const std::vector<ColorDatabaseItem>& items, ComesFirst comesFirst)
      : items_(items), comesFirst_(comesFirst) {
    while (leaves_ < items.size()) leaves_ *= 2;
    node_.assign(2 * leaves_, kNone);
    for (std::size_t pos = 0; pos < items.size(); ++pos) node_[leaves_ + pos] = pos;
    for (std::size_t i = leaves_ - 1; i >= 1; --i) node_[i] = winner(node_[2 * i], node_[2 * i + 1]);
  }

  std::size_t first() const { return node_[1]; }

  // The item at `pos` changed, or (present = false) the position left the race.
  void update(std::size_t pos, bool present) {
    std::size_t i = leaves_ + pos;
    node_[i] = present ? pos : kNone;
    for (i /= 2; i >= 1; i /= 2) node_[i] = winner(node_[2 * i], node_[2 * i + 1]);
  }

 private:
  // Every position on the left lies before every one on the right: on equal keys the left
  // one wins, as the selection sort keeps its earlier best.
  std::size_t winner(std::size_t left, std::size_t right) const {
    if (left == kNone) return right;
    if (right == kNone) return left;
    return comesFirst_(items_[right], items_[left]) ? right : left;
  }

  const std::vector<ColorDatabaseItem>& items_;
  ComesFirst comesFirst_;
  std::size_t leaves_ = 1;
  std::vector<std::size_t> node_;
};

}  // namespace

void sortAsSelectionSort(std::vector<ColorDatabaseItem>& items, unsigned sortType) {
  const ComesFirst comesFirst = keyOf(sortType);
  if (comesFirst == nullptr || items.size() < 2) return;

  LeftmostFirstTree tree(items, comesFirst);
  for (std::size_t k = 0; k + 1 < items.size(); ++k) {
    const std::size_t best = tree.first();
    if (best != k) {
      std::swap(items[k], items[best]);
      tree.update(best, true);
    }
    tree.update(k, false);
  }
}

}  // namespace swatchbank
