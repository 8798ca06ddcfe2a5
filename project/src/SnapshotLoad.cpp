/*
 * Carries out a load that reaches the caller's snapshot only in commit. On the first read of each
 * key, readDatabase gives the copy a fresh database object and records whether the caller's object
 * will later take the contents by a swap or by loading the bytes again. commit hands the contents
 * over, reloads before swaps, and then assigns the copy to the snapshot.
 */
#include "SnapshotLoad.h"

#include <string>

#include "swatchbank/ColorDatabaseException.h"
#include "swatchbank/ColorDatabaseFactory.h"
#include "swatchbank_internal/LoadedContents.h"

namespace krx520_interface_project_lib {

namespace {

constexpr unsigned kNullPointer = 3;
constexpr unsigned kWrongPassword = 16;

// Any index other than REFERENCE_DATABASE, MEASURE_DATABASE included, picks the measure database.
SharedColorDatabase& databaseOf(LogData& snapshot, LogDataIndex index) {
  return index == REFERENCE_DATABASE ? snapshot.referenceDatabase : snapshot.measureDatabase;
}

}  // namespace

SnapshotLoad::SnapshotLoad(LogData& target)
    : target_(target),
      copy_(target),
      read_{{REFERENCE_DATABASE, false, {}}, {MEASURE_DATABASE, false, {}}} {}

void SnapshotLoad::readDatabase(LogDataIndex index, std::FILE* file, std::uint32_t size) {
  std::size_t slot = 0;
  while (slot < readCount_ && read_[slot].index != index) ++slot;
  SharedColorDatabase& own = databaseOf(copy_, index);
  if (slot == readCount_) {
    swatchbank::ColorDatabaseInterface* caller = databaseOf(target_, index).get();
    if (caller == nullptr) throw ColorDatabaseExceptions::ColorDatabaseException(kNullPointer);
    if (caller->isReadOnly() && caller->hasPassword()) {
      throw ColorDatabaseExceptions::ColorDatabaseException(kWrongPassword);
    }
    // The copy drops the object it shared with the caller, so reading never reaches the caller's
    // database.
    own = shareColorDatabase(swatchbank::createColorDatabase());
    read_[slot].index = index;
    read_[slot].swapped = swatchbank::lendSpareStorage(caller, own.get());
    ++readCount_;
  }
  Database& read = read_[slot];
  // Only an object that is not swapped needs to know where its bytes lie.
  readEmbeddedDatabase(own.get(), file, size, read.swapped ? nullptr : &read.bytes);
}

void SnapshotLoad::commit() {
  for (std::size_t slot = 0; slot < readCount_; ++slot) {
    if (read_[slot].swapped) continue;
    SharedColorDatabase& own = databaseOf(copy_, read_[slot].index);
    const SharedColorDatabase& caller = databaseOf(target_, read_[slot].index);
    // Loading the bytes again costs far less than copying the contents item by item.
    try {
      read_[slot].bytes.loadInto(caller.get());
    } catch (...) {
      // If copyDatabase throws as well, commit stops here with the fields still unchanged.
      caller->copyDatabase(own.get());
    }
    // The copy now holds the caller's object, so the assignment below leaves the snapshot's
    // database pointer as it was.
    own = caller;
  }
  // From here on nothing can fail.
  for (std::size_t slot = 0; slot < readCount_; ++slot) {
    if (!read_[slot].swapped) continue;
    SharedColorDatabase& own = databaseOf(copy_, read_[slot].index);
    const SharedColorDatabase& caller = databaseOf(target_, read_[slot].index);
    swatchbank::swapInLoadedContents(caller.get(), own.get());
    own = caller;
  }
  // Assigning a text may allocate: the selection's texts leave the copy first, so that the
  // assignment of the whole snapshot allocates nothing and cannot fail half way.
  blendstore::FormulationFormSelection& selection = copy_.formulationFormSelection;
  std::string texts[3];
  texts[0].swap(selection.firstText);
  texts[1].swap(selection.secondText);
  texts[2].swap(selection.thirdText);
  target_ = copy_;
  target_.formulationFormSelection.firstText.swap(texts[0]);
  target_.formulationFormSelection.secondText.swap(texts[1]);
  target_.formulationFormSelection.thirdText.swap(texts[2]);
}

}  // namespace krx520_interface_project_lib
