#include "DatabasePipe.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "platform/LittleEndian.h"

namespace krx520_interface_project_lib {

namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

// The embedded database file's layout, as far as its length goes: a 584-byte head holding the
// signed 16-bit item count at offset 8, then 564 bytes an item and a 4-byte end marker.
constexpr std::size_t kDatabaseHeadSize = 584;
constexpr std::size_t kDatabaseCountOffset = 8;
constexpr std::size_t kDatabaseItemSize = 564;
constexpr std::size_t kDatabaseEndSize = 4;

// True when the `size` bytes at `offset` of the file `source` hold every item their database
// head counts. The database library measures a file against its count before it makes room for
// the items, which it cannot do on a pipe: a database that fails this goes through a file.
bool holdsItsItems(int source, off_t offset, std::uint32_t size) {
  if (size < kDatabaseHeadSize + kDatabaseEndSize) return false;
  unsigned char count[2];
  if (pread(source, count, sizeof count, offset + kDatabaseCountOffset) != sizeof count) {
    return false;
  }
  const std::int16_t items = krx_platform::LittleEndianReader(count).i16();
  if (items < 0) return false;
  const std::size_t needed =
      kDatabaseHeadSize + kDatabaseItemSize * static_cast<std::size_t>(items) + kDatabaseEndSize;
  return needed <= size;
}

// Moves `size` bytes of the file `source` from `offset` into the pipe `sink` and closes it, so
// that the reader sees the end. With a `splice`, the bytes go over as references to the file's
// cached pages where the system hands them out; where it fails (a file system that cannot, a
// sandbox that forbids the call, a kernel without it), the rest goes through a buffer, from
// where the splice stopped. A reader that stops early ends the moving (EPIPE). False when the
// file gives fewer bytes than `size`.
bool feedPipe(int source, off_t offset, std::uint32_t size, int sink, SpliceFunction splice) {
  bool complete = true;
  bool spliced = splice != nullptr;
  const std::size_t chunkSize = std::min<std::size_t>(size, kCopyChunk);
  std::unique_ptr<unsigned char[]> chunk;
  for (std::uint32_t left = size; left > 0;) {
    ssize_t moved;
    if (spliced) {
      loff_t at = offset;
      moved = splice(source, &at, sink, nullptr, left, SPLICE_F_MORE);
      if (moved < 0 && errno != EINTR && errno != EPIPE) {
        spliced = false;
        continue;
      }
    } else {
      if (chunk == nullptr) chunk.reset(new (std::nothrow) unsigned char[chunkSize]);
      if (chunk == nullptr) errno = ENOMEM;
      moved = chunk == nullptr
                  ? -1
                  : pread(source, chunk.get(), std::min<std::size_t>(left, chunkSize), offset);
      for (ssize_t written = 0; moved > 0 && written < moved;) {
        const ssize_t piece = write(sink, chunk.get() + written, moved - written);
        if (piece > 0) {
          written += piece;
        } else if (piece == 0 || errno != EINTR) {
          moved = -1;
        }
      }
    }
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0 && errno == EPIPE) break;
    if (moved <= 0) {
      complete = false;
      break;
    }
    offset += moved;
    left -= static_cast<std::uint32_t>(moved);
  }
  close(sink);
  return complete;
}

}  // namespace

bool loadThroughPipe(swatchbank::ColorDatabaseInterface* database, std::FILE* file,
                     std::uint32_t size, const char* linkPath, SpliceFunction splice) {
  const int source = fileno(file);
  struct stat info {};
  if (source < 0 || fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const long position = std::ftell(file);
  if (position < 0 || !holdsItsItems(source, position, size)) return false;

  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  // Fewer turns between the two threads than with the default 64 KiB, and room for more
  // databases whole.
  (void)fcntl(ends[1], F_SETPIPE_SZ, static_cast<int>(kCopyChunk));
  const int capacity = fcntl(ends[1], F_GETPIPE_SZ);
  const std::string readingEnd = "/proc/self/fd/" + std::to_string(ends[0]);
  struct stat linked {};
  const bool made = symlink(readingEnd.c_str(), linkPath) == 0;
  const bool usable = made && stat(linkPath, &linked) == 0 && S_ISFIFO(linked.st_mode);
  bool complete = true;
  bool fed = false;
  std::thread feeder;
  if (usable && capacity > 0 && size <= static_cast<unsigned>(capacity)) {
    // The pipe holds the whole database: it goes in before the library reads, and no thread
    // waits for the reader. Written, not spliced: a splice takes a slot of the pipe for every
    // page it touches, which may be one more than the bytes fill.
    complete = feedPipe(source, position, size, ends[1], nullptr);
    fed = true;
  } else if (usable) {
    try {
      feeder = std::thread([&complete, source, position, size, sink = ends[1], splice] {
        // A reader that stops early raises SIGPIPE with the EPIPE: blocked in this thread alone.
        sigset_t brokenPipe;
        sigemptyset(&brokenPipe);
        sigaddset(&brokenPipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
        complete = feedPipe(source, position, size, sink, splice);
      });
      fed = true;
    } catch (const std::system_error&) {
    }
  }
  if (!fed) {
    if (made) unlink(linkPath);
    close(ends[0]);
    close(ends[1]);
    return false;
  }

  std::exception_ptr failure;
  try {
    database->loadFromFile(linkPath);
  } catch (...) {
    failure = std::current_exception();
  }
  // With no reader left, a feeder still writing stops.
  close(ends[0]);
  if (feeder.joinable()) feeder.join();
  if (!complete || std::fseek(file, position + static_cast<long>(size), SEEK_SET) != 0) {
    throw std::runtime_error("Incomplete read");
  }
  if (failure) std::rethrow_exception(failure);
  return true;
}

}  // namespace krx520_interface_project_lib
