#pragma once
// Saves a whole file so that a failure never costs the file that was there before: the bytes
// go to a new file beside the target, which takes the target's place only once every byte
// is written, flushed to the disk and the file closed. The folder is flushed after the move,
// so that a power cut leaves the old file or the new one under the name, never a part of one;
// a folder that the process may write to but not read, or whose file system refuses to flush
// folders, is left as it is. The path is walked one part at a time, each folder kept open, and
// everything after the walk happens in the folder it found, through that descriptor: a folder
// moved or a link swapped during the save cannot lead it elsewhere; it writes where it checked
// or fails.

#include <cstddef>
#include <cstdio>
#include <string>

namespace krx_platform {

// Where a replacement stopped; each library maps a failure to its own error. After a failure
// errno names its reason, for the texts that name the system's reason.
enum class FileReplacementStatus {
  Ok,
  CannotOpen,   // a null or empty path (ENOENT), a path of PATH_MAX characters or more
                // (ENAMETOOLONG), a missing folder (ENOENT) or a part that is no folder (ENOTDIR)
                // on the way, a loop of links (ELOOP), a link that may not be followed (EACCES, see
                // mayFollowLink), a target that is a folder (EISDIR) or else no plain file (a FIFO,
                // a device: EINVAL) or is write-protected, or no file can be made beside it
  WriteFailed,  // a write, the flush of the new file or the final move failed (a full disk, a
                // file size limit, a failing disk): the old file stays. Or, the one failure that
                // comes after the move, the flush of the folder failed with anything but the
                // file system's refusal to flush folders (an I/O error): the new file is then in
                // the target's place, but a power cut may still bring the old one back
  CloseFailed,
};

// Writes `size` bytes at `data` as the file `path`, creating or replacing it. A symbolic link
// is followed, as mayFollowLink allows: the file it points to is replaced and the link stays.
// Any path whose parts the system resolves is taken, however long it grows once its links are
// followed (as in the system's own walk, at most 40 links). A replaced file's permissions are
// kept, and its owner and group as far as the process may give them; until the new file takes
// them, it is open to its owner alone. Only a plain file is replaced. A file with several hard
// links is split off: the other names keep the old contents. On any failure before the move
// the new file is removed and the old one stays.
FileReplacementStatus replaceFileContents(const char* path, const unsigned char* data,
                                          std::size_t size);

// The same replacement for contents that are made piece by piece: they go straight into the
// new file beside the target through stream(), and take the target's place at commit(), under
// the rules of replaceFileContents. A replacement that ends without a successful commit
// removes its new file from the folder it was made in, wherever that folder has moved, so the
// old one stays.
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

  int folder_ = -1;      // the folder the new file is made in, open until commit() or the end
  std::string name_;     // the name the new file takes there
  std::string partial_;  // the new file's own name there
  bool replacing_ = false;
  bool flushed_ = true;
  unsigned ownerId_ = 0, groupId_ = 0, mode_ = 0;
  std::FILE* stream_ = nullptr;
};

// Whether a save by the user `savingUser` follows a symbolic link owned by `linkOwner` that
// lies in a folder of mode `folderMode` (the mode bits as the system gives them) owned by
// `folderOwner`. In a sticky folder that everyone may write to, such as /tmp, anyone may plant
// a link under a name that another user is about to save to: there a link is followed only
// when the saving user or the folder's owner owns it, whatever the system's own protection of
// such links. A save checks every link on its way, in the folders of its path and in its
// name, against the folder that holds the link, and refuses the path (CannotOpen) at the first
// link that may not be followed, before it makes anything.
bool mayFollowLink(unsigned folderMode, unsigned folderOwner, unsigned linkOwner,
                   unsigned savingUser);

// A scratch folder holds working files that live no longer than the operation that makes them
// and that a power cut may take along, such as a private temporary folder: a replacement in it
// skips both flushes. markScratchFolder makes `folder`, a folder of the calling user's own, a
// scratch folder, by setting its mode to 01700 (the sticky bit, which means nothing on a folder
// that no one else may write to, is the mark); a folder that cannot be marked stays a plain
// folder, whose saves are flushed.
void markScratchFolder(const char* folder);
bool isScratchFolder(const char* folder);

// The flush that makes a file's or a folder's contents durable (fsync); tests put a fake in
// its place to see when it comes and to make it fail. It answers as fsync does: 0, or -1 with
// errno set. Returns the flush it replaces.
using FlushFunction = int (*)(int descriptor);
FlushFunction replaceFlushForTesting(FlushFunction flush);

}  // namespace krx_platform
