// The pipe that hands an embedded database from a project file on disk to the database
// library. A database larger than the pipe holds is fed by a thread that splices the file's
// pages into it; a splice that fails with any error but EINTR and EPIPE (a sandbox, a file
// system, a kernel that refuses it) makes the thread go on through a buffer from where the
// splice stopped, so that nothing is lost or doubled. The splice is the stand-in's of each test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "DatabasePipe.h"
#include "ProjectTestSupport.h"

using krx520_interface_project_lib::loadThroughPipe;

namespace {

// The stand-in splice: the system's until `budget` bytes have moved, then the failure `error`
// once (EINTR) or for good (any other). Where the system refuses splice itself, its refusal
// stands for the planned one.
std::atomic<int> spliceCalls{0};
std::atomic<int> spliceFailures{0};
std::atomic<int> callsAfterFailure{0};
std::atomic<long> spliceBudget{0};
std::atomic<int> spliceError{0};

void planSplice(long budget, int error) {
  spliceCalls = 0;
  spliceFailures = 0;
  callsAfterFailure = 0;
  spliceBudget = budget;
  spliceError = error;
}

ssize_t refusingSplice(int in, loff_t* inOffset, int out, loff_t* outOffset, std::size_t length,
                       unsigned int flags) {
  ++spliceCalls;
  if (spliceFailures > 0) ++callsAfterFailure;
  const long budget = spliceBudget;
  if (budget > 0) {
    const ssize_t moved = ::splice(in, inOffset, out, outOffset,
                                   std::min(length, static_cast<std::size_t>(budget)), flags);
    if (moved > 0) spliceBudget -= moved;
    if (moved < 0 && errno != EINTR) {
      spliceBudget = 0;
      ++spliceFailures;
    }
    return moved;
  }
  const int error = spliceError;
  if (error == EINTR) spliceError = 0;
  if (error == 0) return ::splice(in, inOffset, out, outOffset, length, flags);
  ++spliceFailures;
  errno = error;
  return -1;
}

// A project-like file: 7 bytes (so that the database starts off a page boundary), a database
// of `items` items, then 5 bytes after it.
struct FileWithDatabase {
  FileWithDatabase(const PrivateTmpdir& tmp, unsigned items) {
    swatchbank::ColorDatabaseInterface* db = databaseWithItems("p", items);
    const std::string dbPath = tmp.file("source.cdb");
    db->saveToFile(dbPath.c_str());
    db->destroy();
    const std::string database = tmp.read("source.cdb");
    std::remove(dbPath.c_str());
    size = static_cast<std::uint32_t>(database.size());
    path = tmp.write("project.kpj", "prefix:" + database + "after");
  }
  std::string path;
  std::uint32_t size;
};

// Loads the database of `file` through the pipe, with `splice`, into a new database; answers
// its item count (0 when the pipe could not be used) and checks that the file's position is
// after the database.
unsigned loadThroughThePipe(const PrivateTmpdir& tmp, const FileWithDatabase& file) {
  std::FILE* stream = std::fopen(file.path.c_str(), "rb");
  EXPECT_NE(nullptr, stream);
  if (stream == nullptr) return 0;
  std::fseek(stream, 7, SEEK_SET);
  swatchbank::ColorDatabaseInterface* db = swatchbank::createColorDatabase();
  const std::string link = tmp.file("db.cdb");
  unsigned items = 0;
  try {
    if (loadThroughPipe(db, stream, file.size, link.c_str(), refusingSplice)) {
      items = db->getTotItems();
      EXPECT_EQ(7 + static_cast<long>(file.size), std::ftell(stream));
      if (items > 0) {
        EXPECT_EQ("p " + std::to_string(items - 1), db->getItem(items - 1).name);
      }
    }
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  unlink(link.c_str());
  db->destroy();
  std::fclose(stream);
  return items;
}

// More than the pipe holds (1 MiB at most): the feeding takes a thread and splices.
constexpr unsigned kLargeItems = 1900;  // 588 + 1900 * 564 bytes

}  // namespace

TEST(DatabasePipe, ASpliceRefusedGoesOnThroughABuffer) {
  PrivateTmpdir tmp;
  const FileWithDatabase file(tmp, kLargeItems);
  ASSERT_GT(file.size, 1u << 20);
  for (const int error : {EINVAL, ENOSYS, EPERM, EOPNOTSUPP}) {
    for (const long budget : {0L, 100000L}) {
      SCOPED_TRACE(std::string(std::strerror(error)) + " after " + std::to_string(budget) +
                   " bytes");
      planSplice(budget, error);
      EXPECT_EQ(kLargeItems, loadThroughThePipe(tmp, file));
      EXPECT_EQ(0, spliceBudget.load());
      EXPECT_EQ(1, spliceFailures.load());
      EXPECT_EQ(0, callsAfterFailure.load());  // the buffer takes over for good
    }
  }
}

TEST(DatabasePipe, AnInterruptedSpliceIsTriedAgain) {
  PrivateTmpdir tmp;
  const FileWithDatabase file(tmp, kLargeItems);
  planSplice(0, EINTR);
  EXPECT_EQ(kLargeItems, loadThroughThePipe(tmp, file));
  EXPECT_EQ(1, spliceFailures.load());
  EXPECT_GE(callsAfterFailure.load(), 1);
}

// A database the pipe holds whole goes in before the library reads, without a thread or a
// splice.
TEST(DatabasePipe, ADatabaseThePipeHoldsIsWrittenAtOnce) {
  PrivateTmpdir tmp;
  const FileWithDatabase file(tmp, 3);
  planSplice(0, EPERM);
  EXPECT_EQ(3u, loadThroughThePipe(tmp, file));
  EXPECT_EQ(0, spliceCalls.load());
}
