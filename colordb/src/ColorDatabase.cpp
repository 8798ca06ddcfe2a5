#include "ColorDatabase.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "ColorDatabaseErrors.h"
#include "ColorDatabaseSort.h"
#include "swatchbank/ColorDatabaseInterface.h"

namespace swatchbank {

namespace {

// A text that another database writes into our buffer. The interface promises at most 32
// bytes, but the source may be any implementation: give it room and end the text ourselves,
// so nothing is read or written past our own fields.
struct ForeignText {
  char text[256] = {};
  const char* terminated() {
    text[sizeof(text) - 1] = '\0';
    return text;
  }
};

const char* groupNameOf(ColorDatabaseInterface& source, unsigned group, ForeignText& buffer) {
  source.getGroupName(group, buffer.text);
  return buffer.terminated();
}

const char* passwordOf(ColorDatabaseInterface& source, ForeignText& buffer) {
  source.getPassword(buffer.text);
  return buffer.terminated();
}

// Where a merged item of source group `group` lands when the target had `targetGroups` groups
// before the merge: source group g becomes group targetGroups + g - 1 while that is a group
// number (at most 15); otherwise, and for group 0, the default group.
std::uint16_t mergedGroup(unsigned group, unsigned targetGroups) {
  if (group == 0) return 0;
  const unsigned landed = targetGroups + group - 1;
  return landed < ColorDatabaseGroups::kMaxGroups ? static_cast<std::uint16_t>(landed) : 0;
}

}  // namespace

ColorDatabase::ColorDatabase() : readOnly_(false), flagged_(false), password_{} {}

// --- items ---------------------------------------------------------------------------------

void ColorDatabase::setItem(unsigned index, const ColorDatabaseItem& item) {
  requireUnlocked();
  requireItem(index);
  items_[index] = item;
}

void ColorDatabase::insertItem(unsigned index, const ColorDatabaseItem& item) {
  requireUnlocked();
  if (index > items_.size()) raise(ErrorCode::INVALID_PARAMETER);
  items_.insert(items_.begin() + index, item);
}

ColorDatabaseItem ColorDatabase::getItem(unsigned index) const {
  requireItem(index);
  return items_[index];
}

void ColorDatabase::addItem(const ColorDatabaseItem& item) {
  requireUnlocked();
  items_.push_back(item);
}

void ColorDatabase::removeItem(unsigned index) {
  requireUnlocked();
  requireItem(index);
  items_.erase(items_.begin() + index);
}

void ColorDatabase::swapItems(unsigned first, unsigned second) {
  requireUnlocked();
  requireItem(first);
  requireItem(second);
  if (first != second) std::swap(items_[first], items_[second]);
}

void ColorDatabase::setItemGroup(unsigned index, unsigned group) {
  // Arguments before the lock: a bad index is reported as such even on a locked database.
  requireItem(index);
  if (group >= groups_.count()) raise(ErrorCode::INVALID_PARAMETER);
  requireUnlocked();
  items_[index].group = static_cast<std::uint16_t>(group);
}

void ColorDatabase::sortItems(unsigned sortType) {
  requireUnlocked();
  sortInSelectionSortOrder(items_, sortType);
}

unsigned ColorDatabase::getTotItems() const { return static_cast<unsigned>(items_.size()); }

bool ColorDatabase::isEmpty() const { return items_.empty(); }

// --- groups --------------------------------------------------------------------------------

void ColorDatabase::addGroup(const char* name) {
  requireUnlocked();
  if (groups_.full()) raise(ErrorCode::GROUPS_POOL_FULL);
  if (name == nullptr) raise(ErrorCode::NULL_POINTER);
  groups_.add(name);
}

void ColorDatabase::setGroupName(unsigned group, const char* name) {
  requireUnlocked();
  if (name == nullptr) raise(ErrorCode::NULL_POINTER);
  if (group == 0 || group >= groups_.count()) raise(ErrorCode::INVALID_PARAMETER);
  groups_.rename(group, name);
}

void ColorDatabase::getGroupName(unsigned group, char* name) const {
  if (name == nullptr) raise(ErrorCode::NULL_POINTER);
  if (group >= groups_.count()) raise(ErrorCode::INVALID_PARAMETER);
  std::strcpy(name, groups_.name(group));
}

void ColorDatabase::removeGroup(unsigned group) {
  requireUnlocked();
  if (group == 0 || group >= groups_.count()) raise(ErrorCode::INVALID_PARAMETER);
  groups_.remove(group);
  for (ColorDatabaseItem& item : items_) {
    if (item.group == group) {
      item.group = 0;
    } else if (item.group > group) {
      --item.group;
    }
  }
}

void ColorDatabase::removeAllGroups() {
  requireUnlocked();
  groups_.reset();
  for (ColorDatabaseItem& item : items_) item.group = 0;
}

unsigned ColorDatabase::getTotGroups() const { return groups_.count(); }

// --- lock, password and flag ---------------------------------------------------------------

bool ColorDatabase::isReadOnly() const { return readOnly_; }

void ColorDatabase::setReadOnly(bool readOnly, const char* password) {
  if (readOnly == readOnly_) return;
  if (!readOnly && hasPassword() && !passwordMatches(password)) raise(ErrorCode::WRONG_PASSWORD);
  readOnly_ = readOnly;
}

void ColorDatabase::setPassword(const char* password) {
  requireUnlocked();
  storePassword(password);
}

void ColorDatabase::getPassword(char* password) const {
  if (password == nullptr) raise(ErrorCode::NULL_POINTER);
  std::memcpy(password, password_, std::strlen(password_) + 1);
}

bool ColorDatabase::hasPassword() const { return password_[0] != '\0'; }

bool ColorDatabase::isFlagged() const { return flagged_; }

void ColorDatabase::setFlagged() { flagged_ = true; }

void ColorDatabase::storePassword(const char* text) {
  if (text == nullptr) raise(ErrorCode::NULL_POINTER);
  // Refused rather than cut: a cut password would never match the full text at unlocking.
  const std::size_t length = strnlen(text, kMaxPasswordLength + 1);
  if (length > kMaxPasswordLength) raise(ErrorCode::INVALID_PARAMETER);
  std::memset(password_, 0, sizeof(password_));
  std::memcpy(password_, text, length);
}

bool ColorDatabase::passwordMatches(const char* given) const {
  if (given == nullptr) return false;
  char candidate[kPasswordField] = {};
  const std::size_t length = strnlen(given, sizeof(candidate));
  const bool fits = length < sizeof(candidate);
  if (fits) std::memcpy(candidate, given, length);
  // Both fields are zero beyond their texts, so equal fields mean equal texts. No early exit.
  unsigned char difference = fits ? 0 : 1;
  for (std::size_t i = 0; i < sizeof(candidate); ++i) {
    difference |= static_cast<unsigned char>(candidate[i] ^ password_[i]);
  }
  return difference == 0;
}

// --- whole database ------------------------------------------------------------------------

void ColorDatabase::clear() {
  requireUnlocked();
  empty();
}

void ColorDatabase::empty() {
  std::memset(password_, 0, sizeof(password_));
  items_.clear();
  groups_.reset();
}

void ColorDatabase::unlockForReplacement() {
  if (!readOnly_) return;
  if (hasPassword()) raise(ErrorCode::WRONG_PASSWORD);
  readOnly_ = false;
}

void ColorDatabase::copyDatabase(ColorDatabaseInterface* source) {
  if (readOnly_ && hasPassword()) raise(ErrorCode::WRONG_PASSWORD);
  if (source == nullptr) raise(ErrorCode::NULL_POINTER);

  // The whole new state is read from the source first and swapped in at the end: the source
  // may be this very database, and a source that fails half way leaves this one as it was.
  ColorDatabase next;
  for (unsigned i = 0; i < source->getTotItems(); ++i) next.items_.push_back(source->getItem(i));
  for (unsigned i = 1; i < source->getTotGroups(); ++i) {
    ForeignText name;
    next.groups_.add(groupNameOf(*source, i, name));
  }
  next.readOnly_ = source->isReadOnly();
  next.flagged_ = source->isFlagged();
  ForeignText password;
  next.storePassword(passwordOf(*source, password));

  *this = std::move(next);
}

void ColorDatabase::mergeDatabase(ColorDatabaseInterface* source, const char* password) {
  if (readOnly_ && hasPassword() && !passwordMatches(password)) {
    raise(ErrorCode::WRONG_PASSWORD);
  }
  if (source == nullptr) raise(ErrorCode::NULL_POINTER);

  // Everything is taken from the source before this database changes, so merging a database
  // into itself adds each of its items once.
  const unsigned groupsBefore = groups_.count();
  std::vector<ColorDatabaseItem> incoming;
  for (unsigned i = 0; i < source->getTotItems(); ++i) {
    incoming.push_back(source->getItem(i));
    incoming.back().group = mergedGroup(incoming.back().group, groupsBefore);
  }
  ColorDatabaseGroups nextGroups = groups_;
  for (unsigned i = 1; i < source->getTotGroups() && !nextGroups.full(); ++i) {
    ForeignText name;
    nextGroups.add(groupNameOf(*source, i, name));
  }
  const bool sourceLocked = source->isReadOnly();
  const bool sourceFlagged = source->isFlagged();

  items_.reserve(items_.size() + incoming.size());  // the last step that can fail
  items_.insert(items_.end(), incoming.begin(), incoming.end());
  groups_ = nextGroups;
  readOnly_ = readOnly_ || sourceLocked;
  flagged_ = flagged_ || sourceFlagged;
}

void ColorDatabase::swapContents(ColorDatabase& other) noexcept {
  std::swap(readOnly_, other.readOnly_);
  std::swap(flagged_, other.flagged_);
  std::swap(password_, other.password_);
  std::swap(groups_, other.groups_);
  items_.swap(other.items_);
}

// swapContents names every member. They leave no padding, so one added to the class changes its
// size and stops the build here until it is swapped too.
namespace {
struct SwappedMembers {
  bool readOnly;
  bool flagged;
  char password[ColorDatabase::kPasswordField];
  ColorDatabaseGroups groups;
  std::vector<ColorDatabaseItem> items;
};
}  // namespace
static_assert(sizeof(SwappedMembers) == sizeof(ColorDatabase),
              "ColorDatabase::swapContents must swap every member");
static_assert(std::is_trivially_copyable<ColorDatabaseGroups>::value,
              "the group table swaps by copying, which cannot fail");

// --- checks --------------------------------------------------------------------------------

void ColorDatabase::requireUnlocked() const {
  if (readOnly_) raise(ErrorCode::READ_ONLY);
}

void ColorDatabase::requireItem(unsigned index) const {
  if (index >= items_.size()) raise(ErrorCode::INVALID_PARAMETER);
}

}  // namespace swatchbank
