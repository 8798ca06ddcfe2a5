#pragma once
// Saves a whole file so that a failure never costs the file that was there before: the bytes
// go to a new file beside the target, which takes the target's place only once every byte
// is written and the file is closed.

#include <cstddef>
#include <cstdio>
#include <string>

namespace krx_platform {

// Where a replacement stopped; each library maps a failure to its own error.
enum class FileReplacementStatus {
  Ok,
  CannotOpen,  // a null or empty path, a target that is no plain file (a folder, a FIFO, a device)
               // or is write-protected, a loop of links, or no file can be made beside it
  WriteFailed,  // a write or the final move failed (a full disk, a file size limit)
  CloseFailed,
};

// Writes `size` bytes at `data` as the file `path`, creating or replacing it. A symbolic link
// is followed: the file it points to is replaced and the link stays. A replaced file's
// permissions are kept, and its owner and group as far as the process may give them. Only a
// plain file is replaced. A file with several hard links is split off: the other names keep
// the old contents. On any failure the new file is removed and the old one stays.
FileReplacementStatus replaceFileContents(const char* path, const unsigned char* data,
                                          std::size_t size);

// The same replacement for contents that are made piece by piece: they go straight into the
// new file beside the target through stream(), and take the target's place at commit(), under
// the rules of replaceFileContents. A replacement that ends without a successful commit
// removes its new file, so the old one stays.
class StreamedFileReplacement {
 public:
  explicit StreamedFileReplacement(const char* path);
  ~StreamedFileReplacement();
  StreamedFileReplacement(const StreamedFileReplacement&) = delete;
  StreamedFileReplacement& operator=(const StreamedFileReplacement&) = delete;

  // Ok when the new file is open for writing, else CannotOpen (and stream() is null).
  FileReplacementStatus status() const {
    return stream_ != nullptr ? FileReplacementStatus::Ok : FileReplacementStatus::CannotOpen;
  }
  // The new file, open for binary writing at its start; the replacement closes it.
  std::FILE* stream() const { return stream_; }
  // Completes the file and puts it in the target's place. WriteFailed when a write through
  // the stream failed, whatever the calls after it did. Once called, the stream is gone.
  FileReplacementStatus commit();

 private:
  void abandon();

  std::string target_;
  std::string partial_;
  bool replacing_ = false;
  unsigned ownerId_ = 0, groupId_ = 0, mode_ = 0;
  std::FILE* stream_ = nullptr;
};

}  // namespace krx_platform
