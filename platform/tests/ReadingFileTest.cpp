// Reading a file through one callback: what is opened is always closed, a folder counts as a
// file that cannot be opened, and the reader's own errors pass through.

#include "platform/ReadingFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "krx_testing/TemporaryFolder.h"

using krx_platform::ReadingFileStatus;
using krx_testing::TemporaryFolder;

namespace {

// The number of file descriptors this process holds: a file left open shows as one more.
std::size_t openDescriptors() {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

std::string readAll(std::FILE* file) {
  std::string text;
  char buffer[64];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  return text;
}

struct ReaderError {
  int id;
};

}  // namespace

TEST(ReadingFile, AFolderOrAMissingFileCannotBeOpened) {
  TemporaryFolder folder;
  std::filesystem::create_directory(folder.file("folder"));
  const std::string paths[] = {folder.file("folder"), folder.file("missing"), folder.path(),
                               folder.file("missing/file")};
  const std::size_t before = openDescriptors();
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    for (const char* mode : {"r", "rb"}) {
      EXPECT_EQ(nullptr, krx_platform::openForReading(path.c_str(), mode));
      bool called = false;
      EXPECT_EQ(ReadingFileStatus::CannotOpen,
                krx_platform::readFileAt(path.c_str(), mode, [&](std::FILE*) { called = true; }));
      EXPECT_FALSE(called);
    }
  }
  EXPECT_EQ(nullptr, krx_platform::openForReading(nullptr, "r"));
  EXPECT_EQ(before, openDescriptors());
}

TEST(ReadingFile, AFileIsReadAndClosed) {
  TemporaryFolder folder;
  const std::string path = folder.write("file", "line one\r\nline two");
  const std::size_t before = openDescriptors();
  std::string text;
  EXPECT_EQ(
      ReadingFileStatus::Ok,
      krx_platform::readFileAt(path.c_str(), "rb", [&](std::FILE* file) { text = readAll(file); }));
  EXPECT_EQ("line one\r\nline two", text);
  EXPECT_EQ(before, openDescriptors());

  std::FILE* file = krx_platform::openForReading(path.c_str(), "rb");
  ASSERT_NE(nullptr, file);
  EXPECT_EQ("line one\r\nline two", readAll(file));
  EXPECT_EQ(0, std::fclose(file));
}

TEST(ReadingFile, TheReadersOwnErrorPassesOnceTheFileIsClosed) {
  TemporaryFolder folder;
  const std::string path = folder.write("file", "bytes");
  const std::size_t before = openDescriptors();
  try {
    (void)krx_platform::readFileAt(path.c_str(), "r", [](std::FILE*) { throw ReaderError{42}; });
    ADD_FAILURE() << "the reader's error did not pass";
  } catch (const ReaderError& e) {
    EXPECT_EQ(42, e.id);
  }
  EXPECT_EQ(before, openDescriptors());
}

// Closing the descriptor under the file makes its closing fail, after a normal read as after
// an error, which then gives way to the failed close.
TEST(ReadingFile, AFailedCloseIsReportedAfterAReadOrInsteadOfItsError) {
  TemporaryFolder folder;
  const std::string path = folder.write("file", "bytes");
  EXPECT_EQ(
      ReadingFileStatus::CannotClose,
      krx_platform::readFileAt(path.c_str(), "r", [](std::FILE* file) { close(fileno(file)); }));
  EXPECT_EQ(ReadingFileStatus::CannotClose,
            krx_platform::readFileAt(path.c_str(), "r", [](std::FILE* file) {
              close(fileno(file));
              throw ReaderError{1};
            }));
}

TEST(ReadingFile, FewerBytesLeftCountsFromThePosition) {
  TemporaryFolder folder;
  const std::string path = folder.write("ten", "0123456789");
  struct Case {
    long position;
    std::uint64_t needed;
    bool fewer;
  };
  const Case cases[] = {
      {0, 10, false},        {0, 11, true}, {4, 6, false}, {4, 7, true},
      {10, 0, false},        {10, 1, true}, {12, 0, true},  // past the end
      {0, UINT64_MAX, true},
  };
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(nullptr, file);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.position << " + " << c.needed);
    ASSERT_EQ(0, std::fseek(file, c.position, SEEK_SET));
    EXPECT_EQ(c.fewer, krx_platform::fewerBytesLeftThan(file, c.needed));
  }
  std::fclose(file);

  // A pipe's size is unknown: nothing is refused on its account.
  int ends[2];
  ASSERT_EQ(0, pipe(ends));
  std::FILE* pipeEnd = fdopen(ends[0], "rb");
  ASSERT_NE(nullptr, pipeEnd);
  EXPECT_FALSE(krx_platform::fewerBytesLeftThan(pipeEnd, 1000));
  std::fclose(pipeEnd);
  close(ends[1]);
}
