// The temporary folder the embedded databases pass through: a $TMPDIR too long for the database
// library's paths, missing or full is named in the failure, with the limit or the system's
// reason, and a load that fails so changes nothing.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "ProjectTestSupport.h"
#include "krx520_interface_project_lib/KRX520InterfaceProject.h"
#include "krx520_interface_project_lib/ProjectLibException.h"
#include "krx_testing/FileSizeLimit.h"

using namespace krx520_interface_project_lib;

namespace {

constexpr char kTooLong[] =
    "$TMPDIR is too long: the temporary database file's path must fit the color database "
    "library's 255 characters, which leaves $TMPDIR at most 226";

// The std::system_error `action` throws; fails the test when it throws none or another.
template <typename Action>
std::system_error systemErrorOf(Action&& action) {
  try {
    action();
  } catch (const std::system_error& e) {
    return e;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "threw " << e.what();
  }
  ADD_FAILURE() << "threw no std::system_error";
  return std::system_error(0, std::generic_category());
}

}  // namespace

// The database file's path in the private folder ("<$TMPDIR>/krx520-project-XXXXXX/db.cdb")
// must fit 255 characters: $TMPDIR may hold 226 (a final '/' aside), and one more is refused
// before anything is made, with a text that names $TMPDIR and the limit.
TEST(EmbeddedDatabase, ATemporaryFolderTooLongForTheDatabasePathIsNamed) {
  PrivateTmpdir tmp;
  if (tmp.path().size() + 2 > 226) GTEST_SKIP() << "the system's temporary folder is too long";
  const std::string longest = tmp.path() + "/" + std::string(226 - tmp.path().size() - 1, 'd');
  ASSERT_EQ(226u, longest.size());
  const std::string longer = longest + "e";
  ASSERT_EQ(0, mkdir(longest.c_str(), 0700));
  ASSERT_EQ(0, mkdir(longer.c_str(), 0700));
  const std::string project = savedProject(tmp, "p.kpj", 2);

  setenv("TMPDIR", (longest + "/").c_str(), 1);
  LogData d;
  d.saveToFile(tmp.file("q.kpj").c_str());
  d.loadFromFile(project.c_str());
  EXPECT_EQ(2u, d.measureDatabase->getTotItems());

  setenv("TMPDIR", longer.c_str(), 1);
  EXPECT_EQ(kTooLong, thrownText([&] { d.saveToFile(tmp.file("r.kpj").c_str()); }));
  LogData target;
  fillSnapshot(target);
  const std::string before = describe(target);
  EXPECT_EQ(kTooLong, thrownText([&] { target.loadFromFile(project.c_str()); }));
  KRX520InterfaceProject loader;
  EXPECT_EQ(kTooLong, thrownText([&] { loader.loadProject(project.c_str(), &target); }));
  EXPECT_EQ(before, describe(target));
  EXPECT_TRUE(std::filesystem::is_empty(longer));  // nothing was made
}

TEST(EmbeddedDatabase, AMissingTemporaryFolderIsNamedWithTheSystemsReason) {
  PrivateTmpdir tmp;
  const std::string project = savedProject(tmp, "p.kpj", 1);
  const std::string missing = tmp.file("missing");
  setenv("TMPDIR", missing.c_str(), 1);
  const std::string expected =
      "Can't make a temporary folder in " + missing + " ($TMPDIR): " + std::strerror(ENOENT);

  LogData d;
  const std::system_error saved = systemErrorOf([&] { d.saveToFile(tmp.file("q.kpj").c_str()); });
  EXPECT_EQ(ENOENT, saved.code().value());
  EXPECT_EQ(expected, saved.what());
  LogData target;
  fillSnapshot(target);
  const std::string before = describe(target);
  const std::system_error loaded = systemErrorOf([&] { target.loadFromFile(project.c_str()); });
  EXPECT_EQ(ENOENT, loaded.code().value());
  EXPECT_EQ(expected, loaded.what());
  EXPECT_EQ(before, describe(target));
  EXPECT_EQ(std::set<std::string>{"p.kpj"}, tmp.entries());
}

// A full temporary folder, made here by a limit on the size of the files the process writes:
// where the temporary database file is this library's to write (a project read from a stream
// that is no file on disk goes through one), the failure names the file and the system's
// reason; where the database library writes it (a save), the failure is that library's own.
TEST(EmbeddedDatabase, AFullTemporaryFolderIsNamedWithTheSystemsReason) {
  PrivateTmpdir tmp;
  savedProject(tmp, "p.kpj", 3);
  const std::string project = tmp.read("p.kpj");
  LogData target;
  fillSnapshot(target);
  const std::string before = describe(target);
  {
    const krx_testing::FileSizeLimit limit(1000);  // the database file is 588 + 3 * 564 bytes
    const std::system_error loaded = systemErrorOf([&] { loadBytes(target, project); });
    EXPECT_EQ(EFBIG, loaded.code().value());
    const std::string text = loaded.what();
    const std::string start =
        "Can't write temporary database file " + tmp.path() + "/krx520-project-";
    const std::string end = std::string("/db.cdb: ") + std::strerror(EFBIG);
    EXPECT_EQ(start, text.substr(0, start.size()));
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(end, text.substr(text.size() - end.size()));
    EXPECT_EQ(before, describe(target));

    EXPECT_EQ("Can't save database file",
              thrownText([&] { target.saveToFile(tmp.file("q.kpj").c_str()); }));
  }
  EXPECT_EQ(std::set<std::string>{"p.kpj"}, tmp.entries());
}
