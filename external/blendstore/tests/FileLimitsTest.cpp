// Files of every kind: a pipe loads in both forms as a file does, and whatever the file (a
// device that never ends, a file larger than any database file may be), a load ends promptly
// and stops at 268435456 bytes (256 MiB) at the latest, with an error that names the file
// (and the limit when it is reached), while a save refuses to write more than a load would
// take.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "FormulationTestSupport.h"
#include "krx_testing/TemporaryFolder.h"

using blendstore::FormulationDatabase;
using blendstore_test::formula;
using blendstore_test::lab;

namespace {

constexpr std::uintmax_t kLargestFile = 268435456;

FormulationDatabase smallDatabase() {
  FormulationDatabase database;
  database.setName("small");
  database.addFormulatedColor("C", lab(50, 1, -1), formula("P", 1, {{"R", 2}}));
  return database;
}

// Loads `path` into a database that holds smallDatabase(); expects the refusal to name the
// file and the limit, and the database to stay as it was.
void expectRefusedForItsSize(const std::string& path) {
  FormulationDatabase database = smallDatabase();
  try {
    database.loadFromFile(path);
    ADD_FAILURE() << "loaded";
  } catch (const std::runtime_error& error) {
    const std::string text = error.what();
    EXPECT_NE(std::string::npos, text.find("\"" + path + "\"")) << text;
    EXPECT_NE(std::string::npos, text.find("more than 268435456 bytes (256 MiB)")) << text;
  }
  blendstore_test::expectSameDatabase(smallDatabase(), database);
}

}  // namespace

// A file whose size is not known before it is read (a pipe) loads whole in either form,
// across many pieces of reading.
TEST(FileLimits, APipeLoadsInBothForms) {
  FormulationDatabase large;
  large.setName("large");
  for (int c = 0; c < 3000; ++c) {
    large.addFormulatedColor("color " + std::to_string(c), lab(c % 100, 1, -1),
                             formula("product", 0.5, {{"first", 1}, {"second", 2}}));
  }
  krx_testing::TemporaryFolder folder;
  signal(SIGPIPE, SIG_IGN);  // a reader that stops early fails the writer, not the test
  for (const std::string form : {"bin", "csv"}) {
    SCOPED_TRACE(form);
    large.saveToFile(folder.file("large." + form));
    const std::string bytes = folder.read("large." + form);
    ASSERT_GT(bytes.size(), 2u << 16);

    const std::string pipe = folder.file("pipe." + form);
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    std::thread writer([&] {
      const int fd = open(pipe.c_str(), O_WRONLY);
      for (std::size_t at = 0; fd >= 0 && at < bytes.size();) {
        const ssize_t written = write(fd, bytes.data() + at, bytes.size() - at);
        if (written <= 0) break;
        at += static_cast<std::size_t>(written);
      }
      if (fd >= 0) close(fd);
    });
    FormulationDatabase loaded;
    EXPECT_NO_THROW(loaded.loadFromFile(pipe));
    writer.join();
    blendstore_test::expectSameDatabase(large, loaded);
  }
}

// A device that never ends: as text, its first field is longer than any first line of a
// database may begin with, and it is refused at once; as binary, whose reader needs the whole
// file, the load stops at the limit, in bounded memory.
TEST(FileLimits, ALinkToAnEndlessDeviceAsTextIsRefusedAtOnce) {
  krx_testing::TemporaryFolder folder;
  const std::string path = folder.file("zero.csv");
  std::filesystem::create_symlink("/dev/zero", path);
  FormulationDatabase database = smallDatabase();
  try {
    database.loadFromFile(path);
    ADD_FAILURE() << "loaded";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string::npos,
              std::string(error.what()).find("\"" + path + "\", line 1: the first line must be"))
        << error.what();
  }
  blendstore_test::expectSameDatabase(smallDatabase(), database);
}

TEST(FileLimits, ALinkToAnEndlessDeviceAsBinaryStopsAtTheLimit) {
  krx_testing::TemporaryFolder folder;
  std::filesystem::create_symlink("/dev/zero", folder.file("zero.bin"));
  expectRefusedForItsSize(folder.file("zero.bin"));
}

// A file that says it is larger is refused before a byte of it is read (it is sparse: it
// takes no room on the disk).
TEST(FileLimits, AFileLargerThanTheLimitIsRefusedAtOnce) {
  krx_testing::TemporaryFolder folder;
  for (const char* name : {"large.csv", "large.bin"}) {
    SCOPED_TRACE(name);
    const std::string path = folder.write(name, "");
    std::filesystem::resize_file(path, kLargestFile + 1);
    expectRefusedForItsSize(path);
  }
}

// A database whose text form would pass the limit is not saved, so that no saved file is one
// that can't load: a name of quotes doubles in the text form.
TEST(FileLimits, ASaveThatWouldPassTheLimitWritesNothing) {
  FormulationDatabase database;
  database.setName(std::string(kLargestFile / 2 + 1, '"'));
  krx_testing::TemporaryFolder folder;
  const std::string path = folder.file("quotes.csv");
  try {
    database.saveToFile(path);
    ADD_FAILURE() << "saved";
  } catch (const std::runtime_error& error) {
    const std::string text = error.what();
    EXPECT_NE(std::string::npos, text.find("\"" + path + "\"")) << text.substr(0, 200);
    EXPECT_NE(std::string::npos, text.find("more than 268435456 bytes (256 MiB)"))
        << text.substr(0, 200);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}
