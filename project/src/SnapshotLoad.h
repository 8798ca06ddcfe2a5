#pragma once
// A load that changes the caller's snapshot only once it has read the whole file. The file is
// read into a copy of the snapshot whose embedded databases load into database objects of its
// own; a load that succeeds hands the fields back and loads the caller's database objects from
// the same bytes, so that every snapshot sharing them sees the loaded contents, as it would
// after a load into them. A load that fails leaves the snapshot and its databases as they were.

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
  // is read: a load into it would fail just so.
  void readDatabase(LogDataIndex index, std::FILE* file, std::uint32_t size);

  // Gives the caller's snapshot what was read: each database read is loaded again from its
  // bytes into the caller's object (should that fail, the object takes the contents read with
  // copyDatabase), then the fields change, all at once. Only an allocation failure while a
  // database is handed over can stop it half way.
  void commit();

 private:
  struct Database {
    LogDataIndex index;
    EmbeddedDatabaseBytes bytes;
  };

  LogData& target_;
  LogData copy_;
  // The databases read, in the order first met.
  Database read_[2];
  std::size_t readCount_ = 0;
};

}  // namespace krx520_interface_project_lib
