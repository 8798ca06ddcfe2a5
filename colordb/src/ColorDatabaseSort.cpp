#include "ColorDatabaseSort.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <utility>

namespace swatchbank {

namespace {

// The keys are copied out of the items first: the items are large records, and the sort reads
// keys far more often than it moves anything.
using NameKey = std::array<char, sizeof(ColorDatabaseItem::name)>;
// Year, month, day, hour, minute, second: compared as unsigned numbers in that order, the
// order DateTime::compare uses.
using DateKey = std::array<std::uint32_t, 6>;

NameKey nameKey(const ColorDatabaseItem& item) {
  NameKey key;
  std::memcpy(key.data(), item.name, key.size());
  return key;
}

DateKey dateKey(const ColorDatabaseItem& item) {
  const huemetry::DateTime& d = item.date;
  return DateKey{d.year, d.month, d.day, d.hour, d.minute, d.second};
}

// Names compare as byte strings (unsigned bytes, case-sensitive, no locale), a prefix
// before the longer name; the field bounds the comparison even without a terminating zero.
struct NameLess {
  bool operator()(const NameKey& a, const NameKey& b) const {
    return std::strncmp(a.data(), b.data(), a.size()) < 0;
  }
};
struct DateLess {
  bool operator()(const DateKey& a, const DateKey& b) const { return a < b; }
};

// Each item's key as a rank: equal keys share a rank and a smaller key has a smaller rank,
// so the selection below compares plain numbers.
template <typename Key, typename Less>
std::vector<std::uint32_t> ranksOf(const std::vector<ColorDatabaseItem>& items,
                                   Key (*keyOf)(const ColorDatabaseItem&)) {
  std::vector<Key> keys;
  keys.reserve(items.size());
  for (const ColorDatabaseItem& item : items) keys.push_back(keyOf(item));
  std::vector<std::size_t> byKey(items.size());
  std::iota(byKey.begin(), byKey.end(), std::size_t{0});
  const Less less;
  std::sort(byKey.begin(), byKey.end(),
            [&](std::size_t a, std::size_t b) { return less(keys[a], keys[b]); });
  std::vector<std::uint32_t> rank(items.size());
  std::uint32_t current = 0;
  for (std::size_t i = 0; i < byKey.size(); ++i) {
    if (i > 0 && less(keys[byKey[i - 1]], keys[byKey[i]])) ++current;
    rank[byKey[i]] = current;
  }
  return rank;
}

// A tournament tree over the positions still to be placed: every node holds the leftmost
// position of its range whose item comes first, so the root answers the selection sort's
// "first best item of [k, n)" once positions before k have left. Exchanging two items changes
// two leaves; each change costs O(log n) comparisons. `largestFirst` picks the item of the
// greatest rank (descending orders), otherwise of the smallest.
class LeftmostFirstTree {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The rank at position pos is rank[origin[pos]]: the tree follows the exchanges of `origin`.
  LeftmostFirstTree(const std::vector<std::uint32_t>& rank, const std::vector<std::size_t>& origin,
                    bool largestFirst)
      : rank_(rank), origin_(origin), largestFirst_(largestFirst) {
    while (leaves_ < rank.size()) leaves_ *= 2;
    node_.assign(2 * leaves_, kNone);
    for (std::size_t pos = 0; pos < rank.size(); ++pos) node_[leaves_ + pos] = pos;
    for (std::size_t i = leaves_ - 1; i >= 1; --i)
      node_[i] = winner(node_[2 * i], node_[2 * i + 1]);
  }

  std::size_t first() const { return node_[1]; }

  // The item at `pos` changed, or (present = false) the position left the race.
  void update(std::size_t pos, bool present) {
    std::size_t i = leaves_ + pos;
    node_[i] = present ? pos : kNone;
    for (i /= 2; i >= 1; i /= 2) node_[i] = winner(node_[2 * i], node_[2 * i + 1]);
  }

 private:
  // Every position on the left lies before every one on the right: on equal ranks the left
  // one wins, as the selection sort keeps its earlier best (it moves only on a strict win).
  std::size_t winner(std::size_t left, std::size_t right) const {
    if (left == kNone) return right;
    if (right == kNone) return left;
    const std::uint32_t l = rank_[origin_[left]];
    const std::uint32_t r = rank_[origin_[right]];
    return (largestFirst_ ? r > l : r < l) ? right : left;
  }

  const std::vector<std::uint32_t>& rank_;
  const std::vector<std::size_t>& origin_;
  const bool largestFirst_;
  std::size_t leaves_ = 1;
  std::vector<std::size_t> node_;
};

// Moves the items so that position p holds the item that stood at origin[p], following each
// cycle of the permutation once.
void applyOrder(std::vector<ColorDatabaseItem>& items, std::vector<std::size_t>& origin) {
  for (std::size_t start = 0; start < items.size(); ++start) {
    if (origin[start] == start) continue;
    ColorDatabaseItem held = std::move(items[start]);
    std::size_t pos = start;
    while (origin[pos] != start) {
      const std::size_t from = origin[pos];
      items[pos] = std::move(items[from]);
      origin[pos] = pos;
      pos = from;
    }
    items[pos] = std::move(held);
    origin[pos] = pos;
  }
}

// The selection sort on positions only: for each k, exchange k with the first best of [k, n).
void selectionOrder(std::vector<ColorDatabaseItem>& items, const std::vector<std::uint32_t>& rank,
                    bool largestFirst) {
  std::vector<std::size_t> origin(items.size());
  std::iota(origin.begin(), origin.end(), std::size_t{0});
  LeftmostFirstTree tree(rank, origin, largestFirst);
  for (std::size_t k = 0; k + 1 < items.size(); ++k) {
    const std::size_t best = tree.first();
    if (best != k) {
      std::swap(origin[k], origin[best]);
      tree.update(best, true);
    }
    tree.update(k, false);
  }
  // Everything that can fail (allocation) is behind us: the items move only now.
  applyOrder(items, origin);
}

}  // namespace

void sortInSelectionSortOrder(std::vector<ColorDatabaseItem>& items, unsigned sortType) {
  if (items.size() < 2) return;
  switch (sortType) {
    // Name descending: item j comes first when the best so far has the smaller name; name
    // ascending: when it has the greater; newest first: when it is earlier; oldest first:
    // when it is later.
    case SORT_NAME_DESCENDING:
      selectionOrder(items, ranksOf<NameKey, NameLess>(items, nameKey), true);
      break;
    case SORT_NAME_ASCENDING:
      selectionOrder(items, ranksOf<NameKey, NameLess>(items, nameKey), false);
      break;
    case SORT_DATE_NEWEST_FIRST:
      selectionOrder(items, ranksOf<DateKey, DateLess>(items, dateKey), true);
      break;
    case SORT_DATE_OLDEST_FIRST:
      selectionOrder(items, ranksOf<DateKey, DateLess>(items, dateKey), false);
      break;
    default:
      break;  // any other type compares nothing and moves nothing
  }
}

}  // namespace swatchbank
