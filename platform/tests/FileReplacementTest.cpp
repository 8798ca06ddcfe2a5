// Replacing a file's contents, from one buffer or streamed in pieces: the new bytes appear
// whole or not at all, flushed before they take the old ones' place, and nothing is left
// beside the target whatever the outcome; a link planted in a shared folder leads nowhere.

#include "platform/FileReplacement.h"

#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "FileReplacementSeam.h"
#include "krx_testing/FileSizeLimit.h"
#include "krx_testing/ScopedWorkingFolder.h"
#include "krx_testing/TemporaryFolder.h"

using krx_platform::FileReplacementStatus;
using krx_platform::FlushFunction;
using krx_platform::replaceFileContents;
using krx_platform::ReplacementStep;
using krx_platform::StreamedFileReplacement;
using krx_testing::TemporaryFolder;

namespace {

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Every file below `folder` whose name a replacement gives its new files, links not followed.
std::vector<std::string> newFilesBelow(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".partial") != std::string::npos) found.push_back(entry.path().string());
  }
  return found;
}

// In a child forked by a test that runs as root: makes the process the user `user` alone, with
// no group of root's; false when that fails.
bool becomeUser(uid_t user) {
  return setgroups(0, nullptr) == 0 && setresgid(user, user, user) == 0 &&
         setresuid(user, user, user) == 0;
}

// The two forms of a replacement, which keep the same rules.
enum class Form { Whole, Streamed };

const char* nameOf(Form form) { return form == Form::Whole ? "Whole" : "Streamed"; }
void PrintTo(Form form, std::ostream* out) { *out << nameOf(form); }

// Writes `bytes` as `path` in the form of the test: from one buffer, or streamed in pieces of
// 1000 bytes.
FileReplacementStatus replace(Form form, const std::string& path, const std::string& bytes) {
  if (form == Form::Whole) {
    return replaceFileContents(path.c_str(), reinterpret_cast<const unsigned char*>(bytes.data()),
                               bytes.size());
  }
  StreamedFileReplacement replacement(path.c_str());
  if (replacement.status() != FileReplacementStatus::Ok) return replacement.status();
  for (std::size_t at = 0; at < bytes.size(); at += 1000) {
    const std::size_t piece = std::min<std::size_t>(1000, bytes.size() - at);
    std::fwrite(bytes.data() + at, 1, piece, replacement.stream());
  }
  return replacement.commit();
}

// A flush that the tests watch: each call is recorded with what the target and the flushed file
// or folder held at that moment, and it answers as the test says.
struct FlushCall {
  bool folder;
  std::string flushed;  // a file's contents
  std::string target;   // the target's contents ("" when there is none)
};
std::vector<FlushCall> flushCalls;
std::string watchedTarget;
int fileFlushError = 0;  // 0: the flush succeeds, else it fails with this errno
int folderFlushError = 0;

std::string contentsOf(const std::string& path) {
  std::string bytes;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<char>(c));
    std::fclose(file);
  }
  return bytes;
}

int watchedFlush(int descriptor) {
  struct stat info {};
  fstat(descriptor, &info);
  FlushCall call{S_ISDIR(info.st_mode), "", contentsOf(watchedTarget)};
  if (!call.folder) call.flushed = contentsOf("/proc/self/fd/" + std::to_string(descriptor));
  flushCalls.push_back(call);
  const int error = call.folder ? folderFlushError : fileFlushError;
  if (error == 0) return 0;
  errno = error;
  return -1;
}

// Puts watchedFlush in the place of the real flush for as long as it lives.
class WatchedFlush {
 public:
  explicit WatchedFlush(const std::string& target, int fileError = 0, int folderError = 0)
      : previous_(krx_platform::replaceFlushForTesting(&watchedFlush)) {
    flushCalls.clear();
    watchedTarget = target;
    fileFlushError = fileError;
    folderFlushError = folderError;
  }
  ~WatchedFlush() { krx_platform::replaceFlushForTesting(previous_); }
  WatchedFlush(const WatchedFlush&) = delete;
  WatchedFlush& operator=(const WatchedFlush&) = delete;

 private:
  FlushFunction previous_;
};

// Another user, whose links a test plants where the saving user looks.
constexpr uid_t kOtherUser = 4102;

// A change that the seam of the save makes once, at `step` for `part`: what the path `entry`
// holds is moved aside to entry + ".moved", and a link of the other user's to `linkText` takes
// its place.
struct StepSwap {
  ReplacementStep step;
  std::string part;
  std::string entry;
  std::string linkText;
  bool done = false;
};
StepSwap stepSwap;

void swapAtStep(ReplacementStep step, const char* part) {
  if (stepSwap.done || step != stepSwap.step || stepSwap.part != part) return;
  stepSwap.done = true;
  std::filesystem::rename(stepSwap.entry, stepSwap.entry + ".moved");
  std::filesystem::create_symlink(stepSwap.linkText, stepSwap.entry);
  if (lchown(stepSwap.entry.c_str(), kOtherUser, kOtherUser) != 0) ADD_FAILURE() << "lchown";
}

// Puts swapAtStep in the save's seam for as long as it lives.
class SwapAtStep {
 public:
  explicit SwapAtStep(StepSwap swap)
      : previous_(krx_platform::replaceStepHookForTesting(&swapAtStep)) {
    stepSwap = std::move(swap);
  }
  ~SwapAtStep() { krx_platform::replaceStepHookForTesting(previous_); }
  SwapAtStep(const SwapAtStep&) = delete;
  SwapAtStep& operator=(const SwapAtStep&) = delete;

 private:
  krx_platform::ReplacementStepHook previous_;
};

// Makes `depth` folders one inside the other below the folder open as `parent`, each named by
// 100 copies of `letter`, one at a time, as no single path may name them once they pass
// PATH_MAX. Answers their path relative to `parent`; `deepest` is the last one, open.
std::string makeNestedFolders(int parent, char letter, int depth, int& deepest) {
  const std::string part(100, letter);
  std::string path;
  deepest = dup(parent);
  for (int i = 0; i < depth; ++i) {
    if (mkdirat(deepest, part.c_str(), 0755) != 0) throw std::runtime_error("mkdirat");
    const int next = openat(deepest, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    close(deepest);
    deepest = next;
    path += (i == 0 ? "" : "/") + part;
  }
  return path;
}

class FileReplacement : public testing::TestWithParam<Form> {
 protected:
  FileReplacementStatus replace(const std::string& path, const std::string& bytes) {
    return ::replace(GetParam(), path, bytes);
  }
};

}  // namespace

TEST_P(FileReplacement, WritesNewFilesAndReplacesOldOnesWhole) {
  struct Case {
    const char* what;
    const char* before;  // nullptr: no file yet
    std::string after;
  };
  const Case cases[] = {
      {"new file", nullptr, "new\r\nbytes\0kept"},
      {"empty new file", nullptr, ""},
      {"longer than the old", "old", std::string(70000, 'x')},
      {"shorter than the old", "a much longer old file", "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder folder;
    if (c.before != nullptr) folder.write("target", c.before);
    EXPECT_EQ(FileReplacementStatus::Ok, replace(folder.file("target"), c.after));
    EXPECT_EQ(c.after, folder.read("target"));
    EXPECT_EQ(std::set<std::string>{"target"}, namesIn(folder.path()));
  }
}

TEST_P(FileReplacement, AReplacedFileKeepsItsPermissions) {
  TemporaryFolder folder;
  const std::string path = folder.write("target", "old");
  ASSERT_EQ(0, chmod(path.c_str(), 0640));
  ASSERT_EQ(FileReplacementStatus::Ok, replace(path, "new"));
  struct stat info {};
  ASSERT_EQ(0, stat(path.c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777);
}

TEST_P(FileReplacement, APathThatCannotBeWrittenIsRefusedAndChangesNothing) {
  TemporaryFolder folder;
  folder.write("kept", "kept");
  std::filesystem::create_directory(folder.file("folder"));
  const std::string cases[] = {folder.file("folder"), folder.file("missing/target"), folder.path()};
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FileReplacementStatus::CannotOpen, replace(path, "new"));
    EXPECT_EQ((std::set<std::string>{"folder", "kept"}), namesIn(folder.path()));
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("folder")));
  }
}

// The process's file size limit makes the write fail part way (a full disk fails the same way).
TEST_P(FileReplacement, AFailedWriteKeepsTheOldFileAndLeavesNothingBeside) {
  TemporaryFolder folder;
  const std::string path = folder.write("target", "old contents");
  {
    const krx_testing::FileSizeLimit limit(1000);
    EXPECT_EQ(FileReplacementStatus::WriteFailed, replace(path, std::string(5000, 'n')));
  }
  EXPECT_EQ("old contents", folder.read("target"));
  EXPECT_EQ(std::set<std::string>{"target"}, namesIn(folder.path()));
}

// Until the new file beside a replaced one takes the old file's permissions, it is open to its
// owner alone, so that no other user reads through it what the old file keeps from them. A
// process that ends at the write passing its file size limit leaves the new file as it was
// while it was written.
TEST_P(FileReplacement, TheNewFileIsItsOwnersAloneWhileItIsWritten) {
  TemporaryFolder folder;
  const std::string path = folder.write("private", "old");
  ASSERT_EQ(0, chmod(path.c_str(), 0600));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    umask(022);
    const krx_testing::FileSizeLimit limit(4096);
    signal(SIGXFSZ, [](int) { _exit(0); });
    (void)::replace(GetParam(), path, std::string(8192, 'n'));
    _exit(100);  // the write never passed the limit
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(0, WEXITSTATUS(status));
  const std::vector<std::string> newFiles = newFilesBelow(folder.path());
  ASSERT_EQ(1u, newFiles.size());
  struct stat info {};
  ASSERT_EQ(0, stat(newFiles[0].c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 07777);
  EXPECT_EQ("old", folder.read("private"));
}

// A symbolic link stays a link to the saved file, wherever it points (an absolute or relative
// target, a chain of links, a file still to be made), and nothing is left in either folder.
TEST_P(FileReplacement, ASymbolicLinkIsFollowedAndStays) {
  struct Case {
    const char* what;
    std::string link;                // the first link, in links/
    std::vector<std::string> chain;  // further links in links/: {name, target}...
    bool targetExists;
  };
  TemporaryFolder folder;
  std::filesystem::create_directory(folder.file("links"));
  std::filesystem::create_directory(folder.file("files"));
  const Case cases[] = {
      {"absolute", folder.file("files/target"), {}, true},
      {"relative, from another folder", "../files/target", {}, true},
      {"a chain of two links", "second", {"second", "../files/target"}, true},
      {"a link to a file not made yet", "../files/target", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(folder.file("files/target"));
    if (c.targetExists) folder.write("files/target", "old");
    std::filesystem::create_symlink(c.link, folder.file("links/link"));
    for (std::size_t i = 0; i + 1 < c.chain.size(); i += 2) {
      std::filesystem::create_symlink(c.chain[i + 1], folder.file("links/" + c.chain[i]));
    }

    EXPECT_EQ(FileReplacementStatus::Ok, replace(folder.file("links/link"), "new"));
    EXPECT_EQ("new", folder.read("files/target"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("links/link")));
    EXPECT_EQ(c.link, std::filesystem::read_symlink(folder.file("links/link")).string());
    EXPECT_EQ(std::set<std::string>{"target"}, namesIn(folder.file("files")));

    for (const std::string& name : namesIn(folder.file("links"))) {
      std::filesystem::remove(folder.file("links/" + name));
    }
  }
}

// A path is walked as the system walks it, links among its folders included, from the working
// folder when it is relative; every way leads to the same file, and every link stays.
TEST_P(FileReplacement, EveryWayToAFileLeadsToIt) {
  const krx_testing::ScopedWorkingFolder folder;
  std::filesystem::create_directory("files");
  std::filesystem::create_directory("links");
  std::filesystem::create_symlink("../files", "links/folder");
  std::filesystem::create_symlink("folder/target", "links/through-folder");
  std::filesystem::create_symlink("files/target", "to-target");
  folder.write("files/target", "old");
  for (const std::string& path :
       {std::string("files/target"), std::string("./files//target"),
        std::string("links/../files/target"), std::string("links/folder/target"),
        std::string("links/through-folder"), std::string("to-target"),
        folder.file("links/folder/target")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FileReplacementStatus::Ok, replace(path, path));
    EXPECT_EQ(path, folder.read("files/target"));
    EXPECT_EQ(std::set<std::string>{"target"}, namesIn("files"));
    EXPECT_EQ((std::set<std::string>{"folder", "through-folder"}), namesIn("links"));
    EXPECT_TRUE(std::filesystem::is_symlink("to-target"));
  }
}

// Only a plain file is replaced: a FIFO (or a device node) stays what it is, directly or behind
// a link, and a loop of links or an empty path leads nowhere.
TEST_P(FileReplacement, AnythingButAPlainFileIsRefusedAndStays) {
  TemporaryFolder folder;
  ASSERT_EQ(0, mkfifo(folder.file("fifo").c_str(), 0644));
  std::filesystem::create_symlink("fifo", folder.file("to-fifo"));
  std::filesystem::create_symlink("loop-b", folder.file("loop-a"));
  std::filesystem::create_symlink("loop-a", folder.file("loop-b"));
  const std::set<std::string> before = namesIn(folder.path());
  for (const std::string& path :
       {folder.file("fifo"), folder.file("to-fifo"), folder.file("loop-a"), std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FileReplacementStatus::CannotOpen, replace(path, "new"));
    EXPECT_EQ(before, namesIn(folder.path()));
    EXPECT_TRUE(std::filesystem::is_fifo(folder.file("fifo")));
  }
}

// Only root may hand a file to another owner, so the owner half runs as root; the group and the
// set-group bit are kept alike.
TEST_P(FileReplacement, AReplacedFileKeepsItsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the old file another owner";
  TemporaryFolder folder;
  const std::string path = folder.write("target", "old");
  ASSERT_EQ(0, chown(path.c_str(), 4242, 4343));
  ASSERT_EQ(0, chmod(path.c_str(), 02640));
  ASSERT_EQ(FileReplacementStatus::Ok, replace(path, "new"));
  struct stat info {};
  ASSERT_EQ(0, stat(path.c_str(), &info));
  EXPECT_EQ(4242u, info.st_uid);
  EXPECT_EQ(4343u, info.st_gid);
  EXPECT_EQ(02640u, info.st_mode & 07777);
  EXPECT_EQ("new", folder.read("target"));
}

// The new file is flushed whole while the old one still holds the name, and the folder once the
// new one has taken it.
TEST_P(FileReplacement, TheNewFileIsFlushedBeforeTheMoveAndTheFolderAfterIt) {
  TemporaryFolder folder;
  const std::string path = folder.write("target", "old");
  const std::string bytes(5000, 'n');
  {
    const WatchedFlush watched(path);
    ASSERT_EQ(FileReplacementStatus::Ok, replace(path, bytes));
    ASSERT_EQ(2u, flushCalls.size());
    EXPECT_FALSE(flushCalls[0].folder);
    EXPECT_EQ(bytes, flushCalls[0].flushed);
    EXPECT_EQ("old", flushCalls[0].target);
    EXPECT_TRUE(flushCalls[1].folder);
    EXPECT_EQ(bytes, flushCalls[1].target);
  }
  EXPECT_EQ(bytes, folder.read("target"));
}

// A failed flush of the new file fails the save before the move. A folder whose file system
// refuses to flush folders is left as it is; any other failure of the folder's flush comes
// after the move, so the new file is in place, and the save reports it.
TEST_P(FileReplacement, AFailedFlushBeforeTheMoveKeepsTheOldFile) {
  struct Case {
    const char* what;
    int fileError, folderError;
    FileReplacementStatus status;
    const char* after;
    std::size_t flushes;
  };
  const Case cases[] = {
      {"the file's flush fails", EIO, 0, FileReplacementStatus::WriteFailed, "old", 1},
      {"the disk is full at the flush", ENOSPC, 0, FileReplacementStatus::WriteFailed, "old", 1},
      {"folders are not flushed here", 0, EINVAL, FileReplacementStatus::Ok, "new", 2},
      {"the folder's flush fails", 0, EIO, FileReplacementStatus::WriteFailed, "new", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder folder;
    const std::string path = folder.write("target", "old");
    {
      const WatchedFlush watched(path, c.fileError, c.folderError);
      EXPECT_EQ(c.status, replace(path, "new"));
      EXPECT_EQ(c.flushes, flushCalls.size());
    }
    EXPECT_EQ(c.after, folder.read("target"));
    EXPECT_EQ(std::set<std::string>{"target"}, namesIn(folder.path()));

    // A new file whose flush fails is not made at all.
    const WatchedFlush watched(folder.file("new"), c.fileError, c.folderError);
    EXPECT_EQ(c.status, replace(folder.file("new"), "new"));
    EXPECT_EQ(c.fileError == 0, std::filesystem::exists(folder.file("new")));
  }
}

// The working files of a scratch folder are not flushed; a folder is one only once marked.
TEST_P(FileReplacement, AScratchFolderIsNotFlushed) {
  TemporaryFolder folder;
  std::filesystem::create_directory(folder.file("scratch"));
  EXPECT_FALSE(krx_platform::isScratchFolder(folder.file("scratch").c_str()));
  krx_platform::markScratchFolder(folder.file("scratch").c_str());
  EXPECT_TRUE(krx_platform::isScratchFolder(folder.file("scratch").c_str()));
  EXPECT_FALSE(krx_platform::isScratchFolder(folder.path().c_str()));
  EXPECT_FALSE(krx_platform::isScratchFolder(folder.file("missing").c_str()));

  const std::string path = folder.file("scratch/db.cdb");
  const WatchedFlush watched(path);
  EXPECT_EQ(FileReplacementStatus::Ok, replace(path, "working copy"));
  EXPECT_EQ(FileReplacementStatus::Ok, replace(path, "working copy, again"));
  EXPECT_TRUE(flushCalls.empty());
  EXPECT_EQ("working copy, again", folder.read("scratch/db.cdb"));
}

// End to end, with users that only root can be: user 4101 saves through links in a sticky
// folder that everyone may write to, owned by root, where user 4102 planted some. A link that
// may not be followed, first or further along a chain, in the name or as a folder of the path,
// refuses the save and touches nothing, whatever the system's own protection of links.
TEST_P(FileReplacement, ALinkPlantedInASharedFolderIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two other users";
  constexpr uid_t kSaver = 4101, kOther = 4102;
  TemporaryFolder folder;
  ASSERT_EQ(0, chmod(folder.path().c_str(), 0755));
  std::filesystem::create_directory(folder.file("shared"));
  ASSERT_EQ(0, chmod(folder.file("shared").c_str(), 01777));
  std::filesystem::create_directory(folder.file("own"));
  ASSERT_EQ(0, chown(folder.file("own").c_str(), kSaver, kSaver));
  const auto link = [&](const std::string& name, const std::string& to, uid_t owner) {
    std::filesystem::create_symlink(to, folder.file("shared/" + name));
    ASSERT_EQ(0, lchown(folder.file("shared/" + name).c_str(), owner, owner));
  };
  link("planted", "../own/notes.txt", kOther);
  link("mine", "../own/notes.txt", kSaver);
  link("roots", "../own/notes.txt", 0);
  link("chain", "planted", kSaver);
  link("to-own", "../own", kOther);
  const std::set<std::string> shared = namesIn(folder.file("shared"));

  struct Case {
    const char* path;  // in the folder
    bool followed;
  };
  const Case cases[] = {
      {"shared/planted", false}, {"shared/chain", false}, {"shared/to-own/notes.txt", false},
      {"shared/mine", true},     {"shared/roots", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string notes = folder.write("own/notes.txt", "notes");
    ASSERT_EQ(0, chown(notes.c_str(), kSaver, kSaver));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (!becomeUser(kSaver)) _exit(100);
      if (access(folder.file("shared").c_str(), W_OK | X_OK) != 0) _exit(101);
      _exit(static_cast<int>(::replace(GetParam(), folder.file(c.path), "new")));
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 101)
      GTEST_SKIP() << "user " << kSaver << " cannot reach " << folder.path();
    const FileReplacementStatus expected =
        c.followed ? FileReplacementStatus::Ok : FileReplacementStatus::CannotOpen;
    EXPECT_EQ(static_cast<int>(expected), WEXITSTATUS(status));
    EXPECT_EQ(c.followed ? "new" : "notes", folder.read("own/notes.txt"));
    EXPECT_EQ(std::set<std::string>{"notes.txt"}, namesIn(folder.file("own")));
    EXPECT_EQ(shared, namesIn(folder.file("shared")));
  }
}

// A refused save says why through errno, as the system says it for the same path, so that the
// texts that name the system's reason name it. One character short of PATH_MAX, a path the
// system takes saves.
TEST_P(FileReplacement, ARefusedSaveNamesItsReason) {
  TemporaryFolder folder;
  folder.write("kept", "kept");
  std::filesystem::create_directory(folder.file("folder"));
  ASSERT_EQ(0, mkfifo(folder.file("fifo").c_str(), 0644));
  std::filesystem::create_symlink("loop-b", folder.file("loop-a"));
  std::filesystem::create_symlink("loop-a", folder.file("loop-b"));
  // A path of `length` characters to a file in the folder, through "./" parts.
  const auto pathOfLength = [&](std::size_t length) {
    std::string path = folder.path() + "/";
    while (path.size() + 2 + 6 <= length) path += "./";
    return path + std::string(length - path.size(), 't');
  };
  struct Case {
    const char* what;
    std::string path;
    int error;
  };
  std::vector<Case> cases = {
      {"an empty path", "", ENOENT},
      {"a missing folder", folder.file("missing/target"), ENOENT},
      {"a file as a folder", folder.file("kept/target"), ENOTDIR},
      {"a loop of links", folder.file("loop-a"), ELOOP},
      {"a loop of links as a folder", folder.file("loop-a/target"), ELOOP},
      {"a folder", folder.file("folder"), EISDIR},
      {"a name that ends in a slash", folder.file("new/"), EISDIR},
      {"a FIFO", folder.file("fifo"), EINVAL},
      {"a path of PATH_MAX characters", pathOfLength(PATH_MAX), ENAMETOOLONG},
      {"a name longer than NAME_MAX", folder.file(std::string(NAME_MAX + 1, 'n')), ENAMETOOLONG},
  };
  if (geteuid() == 0) {
    std::filesystem::create_directory(folder.file("shared"));
    ASSERT_EQ(0, chmod(folder.file("shared").c_str(), 01777));
    std::filesystem::create_symlink("../kept", folder.file("shared/planted"));
    ASSERT_EQ(0, lchown(folder.file("shared/planted").c_str(), kOtherUser, kOtherUser));
    cases.push_back(
        {"another user's link in a shared folder", folder.file("shared/planted"), EACCES});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errno = 0;
    const FileReplacementStatus status = replace(c.path, "new");
    const int error = errno;
    EXPECT_EQ(FileReplacementStatus::CannotOpen, status);
    EXPECT_EQ(c.error, error) << std::strerror(error);
  }
  EXPECT_EQ("kept", folder.read("kept"));
  EXPECT_EQ(std::vector<std::string>{}, newFilesBelow(folder.path()));

  const std::string longest = pathOfLength(PATH_MAX - 1);
  EXPECT_EQ(FileReplacementStatus::Ok, replace(longest, "new"));
  EXPECT_EQ("new", contentsOf(longest));
}

// Root saves through a sticky folder that everyone may write to, and at each step of the save,
// between the check of a folder, a link or the file and their use, another user puts a link of
// theirs to root's notes in the place of what was checked. The save lands where it checked,
// however it moved, never in the notes' folder, and leaves no new file anywhere.
TEST_P(FileReplacement, WhatIsSwappedAfterItsCheckLeadsTheSaveNowhereElse) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's links";
  struct Case {
    const char* what;
    ReplacementStep step;
    const char* part;
    const char* path;     // the path saved to, in the test's folder
    const char* swapped;  // what the other user's link takes the place of
    const char* to;       // where that link leads
    const char* lands;    // where the save writes, as it checked
  };
  // clang-format off
  const Case cases[] = {
      {"a folder of the path", ReplacementStep::FolderPart, "work",
       "shared/work/out.txt", "shared/work", "own", "shared/work.moved/out.txt"},
      {"a link among the folders", ReplacementStep::FolderPart, "mine",
       "shared/mine/out.txt", "shared/mine", "own", "shared/work/out.txt"},
      {"the file under the name", ReplacementStep::Name, "out.txt",
       "shared/work/out.txt", "shared/work/out.txt", "own/notes.txt", "shared/work/out.txt"},
      {"a link in the name", ReplacementStep::Name, "to-out",
       "shared/to-out", "shared/to-out", "own/notes.txt", "shared/work/out.txt"},
      {"the folder, before the move", ReplacementStep::Move, "out.txt",
       "shared/work/out.txt", "shared/work", "own", "shared/work.moved/out.txt"},
      {"a link among the folders, before the move", ReplacementStep::Move, "out.txt",
       "shared/mine/out.txt", "shared/mine", "own", "shared/work/out.txt"},
      {"the file, before the move", ReplacementStep::Move, "out.txt",
       "shared/work/out.txt", "shared/work/out.txt", "own/notes.txt", "shared/work/out.txt"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder folder;
    ASSERT_EQ(0, chmod(folder.path().c_str(), 0755));
    std::filesystem::create_directories(folder.file("shared/work"));
    ASSERT_EQ(0, chmod(folder.file("shared").c_str(), 01777));
    folder.write("shared/work/out.txt", "old");
    std::filesystem::create_symlink("work", folder.file("shared/mine"));
    std::filesystem::create_symlink("work/out.txt", folder.file("shared/to-out"));
    std::filesystem::create_directory(folder.file("own"));
    folder.write("own/notes.txt", "notes");
    {
      const SwapAtStep swap({c.step, c.part, folder.file(c.swapped), folder.file(c.to)});
      EXPECT_EQ(FileReplacementStatus::Ok, replace(folder.file(c.path), "new"));
      EXPECT_TRUE(stepSwap.done);
    }
    EXPECT_EQ("new", folder.read(c.lands));
    EXPECT_FALSE(std::filesystem::is_symlink(folder.file(c.lands)));
    EXPECT_EQ("notes", folder.read("own/notes.txt"));
    EXPECT_EQ(std::set<std::string>{"notes.txt"}, namesIn(folder.file("own")));
    EXPECT_EQ(std::vector<std::string>{}, newFilesBelow(folder.path()));
  }
}

// The race of a hostile user, run for real: user 4102 keeps swapping a link of theirs to user
// 4101's folder in and out of a sticky folder that everyone may write to, while 4101 saves
// through it. Whenever a save looks, the link is either missing or another user's: every save
// is refused, and 4101's file and folder stay as they were. The run is bounded by counts.
TEST_P(FileReplacement, ALinkFlickeringInASharedFolderIsNeverFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two other users";
  constexpr uid_t kSaver = 4101;
  constexpr int kSaves = 1500;
  constexpr long kMostFlickers = 2000000;
  TemporaryFolder folder;
  ASSERT_EQ(0, chmod(folder.path().c_str(), 0755));
  std::filesystem::create_directory(folder.file("shared"));
  ASSERT_EQ(0, chmod(folder.file("shared").c_str(), 01777));
  std::filesystem::create_directory(folder.file("own"));
  ASSERT_EQ(0, chown(folder.file("own").c_str(), kSaver, kSaver));
  const std::string victim = folder.write("own/victim.kpj", "victim");
  ASSERT_EQ(0, chown(victim.c_str(), kSaver, kSaver));
  const std::string link = folder.file("shared/d");
  const std::string own = folder.file("own");

  void* shared = mmap(nullptr, sizeof(std::atomic<bool>), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, shared);
  auto* savesDone = new (shared) std::atomic<bool>(false);
  int started[2];
  ASSERT_EQ(0, pipe(started));
  const pid_t flickerer = fork();
  ASSERT_GE(flickerer, 0);
  if (flickerer == 0) {
    close(started[0]);
    if (!becomeUser(kOtherUser)) _exit(100);
    for (long i = 0; i < kMostFlickers && !savesDone->load(); ++i) {
      unlink(link.c_str());
      if (symlink(own.c_str(), link.c_str()) != 0) _exit(102);
      if (i == 0 && write(started[1], "s", 1) != 1) _exit(103);
    }
    _exit(0);
  }
  close(started[1]);
  const pid_t saver = fork();
  ASSERT_GE(saver, 0);
  if (saver == 0) {
    if (!becomeUser(kSaver)) _exit(100);
    if (access(folder.file("shared").c_str(), W_OK | X_OK) != 0) _exit(101);
    char signal = 0;
    if (read(started[0], &signal, 1) != 1) _exit(102);  // the flickerer never started
    int followed = 0;
    for (int i = 0; i < kSaves; ++i) {
      if (::replace(GetParam(), link + "/victim.kpj", "overwritten") == FileReplacementStatus::Ok) {
        ++followed;
      }
    }
    _exit(std::min(followed, 99));
  }
  close(started[0]);
  int saverStatus = 0, flickererStatus = 0;
  ASSERT_EQ(saver, waitpid(saver, &saverStatus, 0));
  savesDone->store(true);
  ASSERT_EQ(flickerer, waitpid(flickerer, &flickererStatus, 0));
  munmap(shared, sizeof(std::atomic<bool>));
  ASSERT_TRUE(WIFEXITED(saverStatus));
  ASSERT_TRUE(WIFEXITED(flickererStatus));
  if (WEXITSTATUS(saverStatus) == 101)
    GTEST_SKIP() << "user " << kSaver << " cannot reach " << folder.path();
  EXPECT_EQ(0, WEXITSTATUS(flickererStatus));
  EXPECT_EQ(0, WEXITSTATUS(saverStatus)) << "saves that followed the link";
  EXPECT_EQ("victim", folder.read("own/victim.kpj"));
  EXPECT_EQ(std::set<std::string>{"victim.kpj"}, namesIn(own));
}

// The system resolves a path one link at a time, each link's text within its limits however long
// the whole grows: through two links with relative texts, each to 3,000 characters of nested
// folders, a file more than 6,000 characters deep saves, is saved again, and loads.
TEST_P(FileReplacement, APathLongerThanPathMaxOnceItsLinksAreFollowedSaves) {
  TemporaryFolder folder;
  const int top = open(folder.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(top, 0);
  int firstDeepest = -1, secondDeepest = -1;
  const std::string first = makeNestedFolders(top, 'a', 30, firstDeepest);
  const std::string second = makeNestedFolders(firstDeepest, 'b', 30, secondDeepest);
  ASSERT_EQ(0, symlinkat(first.c_str(), top, "L1"));
  ASSERT_EQ(0, symlinkat(second.c_str(), firstDeepest, "L2"));
  ASSERT_GT(folder.path().size() + first.size() + second.size(), 6000u);
  const std::string path = folder.file("L1/L2/out.csv");
  for (const std::string bytes : {"far", "farther"}) {
    EXPECT_EQ(FileReplacementStatus::Ok, replace(path, bytes));
    EXPECT_EQ(bytes, contentsOf(path));
  }
  struct stat info {};
  EXPECT_EQ(0, fstatat(secondDeepest, "out.csv", &info, AT_SYMLINK_NOFOLLOW));
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(std::set<std::string>{"out.csv"}, namesIn(folder.file("L1/L2")));
  close(secondDeepest);
  close(firstDeepest);
  close(top);
}

// Another user can plant entries under the names a save would once choose, from its process id
// and a count; the names a save takes now are not to be foreseen, and a save goes through.
TEST_P(FileReplacement, NamesPlantedBesideTheTargetDoNotBlockASave) {
  TemporaryFolder folder;
  const std::string path = folder.write("target", "old");
  folder.write("elsewhere", "elsewhere");
  std::set<std::string> names = {"target", "elsewhere"};
  for (int n = 0; n < 100; ++n) {
    const std::string planted =
        ".krx-replacement-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".partial";
    std::filesystem::create_symlink("elsewhere", folder.file(planted));
    names.insert(planted);
  }
  EXPECT_EQ(FileReplacementStatus::Ok, replace(path, "new"));
  EXPECT_EQ("new", folder.read("target"));
  EXPECT_EQ("elsewhere", folder.read("elsewhere"));
  EXPECT_EQ(names, namesIn(folder.path()));
}

// A link in a sticky folder that everyone may write to is followed only when the saving user or
// the folder's owner owns it; elsewhere every link is followed. The modes are stat's, folder
// type bits included; users 1001 (saving) and 1002 (another), root 0.
TEST(FileReplacementLinks, AFolderAndItsLinkDecideWhetherASaveFollowsIt) {
  struct Case {
    const char* what;
    unsigned folderMode, folderOwner, linkOwner, savingUser;
    bool followed;
  };
  // clang-format off
  const Case cases[] = {
      {"planted in /tmp by another user",       S_IFDIR | 01777, 0,    1002, 1001, false},
      {"planted in /tmp, saved by root",        S_IFDIR | 01777, 0,    1002, 0,    false},
      {"planted in another's shared folder",    S_IFDIR | 01777, 1003, 1002, 1001, false},
      {"sticky, writable by others alone",      S_IFDIR | 01757, 0,    1002, 1001, false},
      {"the saving user's own link in /tmp",    S_IFDIR | 01777, 0,    1001, 1001, true},
      {"the folder owner's link",               S_IFDIR | 01777, 1003, 1003, 1001, true},
      {"root's link in root's /tmp",            S_IFDIR | 01777, 0,    0,    1001, true},
      {"world-writable, not sticky",            S_IFDIR | 00777, 0,    1002, 1001, true},
      {"sticky, writable by its group only",    S_IFDIR | 01770, 0,    1002, 1001, true},
      {"sticky, writable by its owner only",    S_IFDIR | 01755, 0,    1002, 1001, true},
      {"a plain folder of a third user",        S_IFDIR | 00755, 1003, 1002, 1001, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(c.followed,
              krx_platform::mayFollowLink(c.folderMode, c.folderOwner, c.linkOwner, c.savingUser))
        << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(BothForms, FileReplacement, testing::Values(Form::Whole, Form::Streamed),
                         [](const testing::TestParamInfo<Form>& info) {
                           return nameOf(info.param);
                         });

// A streamed replacement that ends without its commit, as a save that fails on the way, keeps
// the old file and leaves nothing beside it; while it is written, the new file beside a
// replaced one is open to its owner alone, whatever the old file allows.
TEST(StreamedFileReplacement, EndingUncommittedKeepsTheOldFile) {
  TemporaryFolder folder;
  const std::string path = folder.write("target", "old");
  ASSERT_EQ(0, chmod(path.c_str(), 0644));
  {
    StreamedFileReplacement replacement(path.c_str());
    ASSERT_EQ(FileReplacementStatus::Ok, replacement.status());
    ASSERT_EQ(3u, std::fwrite("new", 1, 3, replacement.stream()));
    ASSERT_EQ(0, std::fflush(replacement.stream()));
    const std::set<std::string> names = namesIn(folder.path());
    ASSERT_EQ(2u, names.size());
    for (const std::string& name : names) {
      if (name == "target") continue;
      // Named by the process and 64 random bits, which no other user can foresee.
      const std::string prefix = ".krx-replacement-" + std::to_string(getpid()) + "-";
      const std::string suffix = ".partial";
      ASSERT_EQ(prefix.size() + 16 + suffix.size(), name.size()) << name;
      EXPECT_EQ(prefix, name.substr(0, prefix.size()));
      EXPECT_EQ(suffix, name.substr(prefix.size() + 16));
      EXPECT_EQ(std::string::npos,
                name.substr(prefix.size(), 16).find_first_not_of("0123456789abcdef"))
          << name;
      struct stat info {};
      ASSERT_EQ(0, stat(folder.file(name).c_str(), &info));
      EXPECT_EQ(0600u, info.st_mode & 07777) << name;
    }
  }
  EXPECT_EQ("old", folder.read("target"));
  EXPECT_EQ(std::set<std::string>{"target"}, namesIn(folder.path()));

  StreamedFileReplacement committed(path.c_str());
  EXPECT_EQ(FileReplacementStatus::Ok, committed.commit());
  EXPECT_EQ(nullptr, committed.stream());
  EXPECT_EQ(FileReplacementStatus::CannotOpen, committed.commit());
  EXPECT_EQ("", folder.read("target"));
  struct stat info {};
  ASSERT_EQ(0, stat(path.c_str(), &info));
  EXPECT_EQ(0644u, info.st_mode & 07777);
}

// The folder of a save is moved away between the making of the new file and the commit: as the
// save ends, the new file is removed from the folder where it now is, or takes the target's
// name there; nothing else is left in it, and nothing is made where it was.
TEST(StreamedFileReplacement, AFolderMovedDuringTheSaveKeepsOnlyTheTarget) {
  enum class Ending { Uncommitted, FailedCommit, Commit };
  struct Case {
    const char* what;
    Ending ending;
    const char* after;
  };
  const Case cases[] = {
      {"ended without a commit", Ending::Uncommitted, "old"},
      {"a commit whose flush fails", Ending::FailedCommit, "old"},
      {"a commit", Ending::Commit, "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder folder;
    std::filesystem::create_directory(folder.file("work"));
    const std::string path = folder.write("work/target", "old");
    {
      const WatchedFlush watched(folder.file("moved/target"),
                                 c.ending == Ending::FailedCommit ? EIO : 0);
      StreamedFileReplacement replacement(path.c_str());
      ASSERT_EQ(FileReplacementStatus::Ok, replacement.status());
      ASSERT_EQ(3u, std::fwrite("new", 1, 3, replacement.stream()));
      std::filesystem::rename(folder.file("work"), folder.file("moved"));
      if (c.ending == Ending::FailedCommit) {
        EXPECT_EQ(FileReplacementStatus::WriteFailed, replacement.commit());
      } else if (c.ending == Ending::Commit) {
        EXPECT_EQ(FileReplacementStatus::Ok, replacement.commit());
      }
    }
    EXPECT_EQ(c.after, folder.read("moved/target"));
    EXPECT_EQ(std::set<std::string>{"target"}, namesIn(folder.file("moved")));
    EXPECT_EQ(std::set<std::string>{"moved"}, namesIn(folder.path()));
  }
}
