#pragma once
// A load that changes the caller's snapshot only once it has read the whole file. The file is read
// into a copy of the snapshot whose embedded databases load into database objects of its own; a
// load that fails while reading leaves the snapshot and its databases as they were. A load that
// succeeds gives each of the caller's database objects its loaded contents, in place, so that every
// snapshot sharing the object sees them, as it would after a load into it: an object of the
// database library's own takes them by a swap, which can't fail; any other object behind the
// interface is loaded again from the same bytes. Then the fields change, all at once.

#include <cstdint>
#include <cstdio>

#include "ProjectFileFormat.h"
#include "krx520_interface_project_lib/LogData.h"

namespace krx520_interface_project_lib {

class SnapshotLoad {
 public:
  explicit SnapshotLoad(LogData& target);
  SnapshotLoad(const SnapshotLoad&) = delete;
  SnapshotLoad& operator=(const SnapshotLoad&) = delete;

  // The copy the file is read into.
  LogData& copy() { return copy_; }

  // Reads an embedded database of `index` (REFERENCE_DATABASE or MEASURE_DATABASE), whose byte
  // count has been read, into the copy's own database object. Throws the database library's
  // "NULL pointer operation" when the caller's snapshot has no such database, and its "Wrong
  // database password" when the caller's database is locked with a password, before anything
  // is read: a load into it would fail just so. The first read for a caller's object of the
  // database library's own reuses the item storage a previous load left it (its spare).
  void readDatabase(LogDataIndex index, std::FILE* file, std::uint32_t size);

  // Gives the caller's snapshot what was read. Objects of another kind behind the interface
  // come first: each is loaded again from its bytes (should that fail, it takes the contents
  // read with copyDatabase); should that fail too, the commit stops there, the fields and the
  // library's own objects unchanged. Then the database library's own objects take their
  // contents by a swap, and the fields change: neither can fail, so a commit into the library's
  // own objects never stops half way. Each such object keeps the storage its previous items were
  // held in as its spare, which may be larger than its new items take.
  void commit();

 private:
  struct Database {
    LogDataIndex index;
    bool swapped;                 // the caller's object takes the contents by a swap
    EmbeddedDatabaseBytes bytes;  // where they lie, for an object that is loaded again
  };

  LogData& target_;
  LogData copy_;
  // The databases read, in the order first met.
  Database read_[2];
  std::size_t readCount_ = 0;
};

}  // namespace krx520_interface_project_lib
