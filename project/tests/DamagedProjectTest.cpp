// Damaged project files: a valid project cut at every length and randomly corrupted loads
// what it can or fails with an error of its own, never with a crash, a leak or a temporary
// file left behind. (The sanitizer build runs these too.)

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "ProjectTestSupport.h"
#include "krx520_interface_project_lib/KRX520InterfaceProject.h"
#include "krx520_interface_project_lib/ProjectLibException.h"
#include "swatchbank/SwatchbankException.h"

using namespace krx520_interface_project_lib;

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A small valid project: one item in each database and a selection with texts.
std::string validProject(const PrivateTmpdir& tmp) {
  LogData d;
  d.measureDatabase = shareColorDatabase(databaseWithItems("m", 1));
  d.referenceDatabase = shareColorDatabase(databaseWithItems("r", 1));
  d.formulationFormSelection.firstText = "first";
  std::strcpy(d.measureColorName, "name");
  const std::string path = tmp.file("valid.kpj");
  d.saveToFile(path.c_str());
  const std::string bytes = readFile(path);
  std::remove(path.c_str());
  return bytes;
}

// Loads `bytes` as a project; true when it loaded, false when it failed with an error of the
// project or database library (anything else fails the test).
bool loads(const PrivateTmpdir& tmp, const std::string& bytes) {
  const std::string path = tmp.write("damaged.kpj", bytes);
  LogData d;
  KRX520InterfaceProject project;
  try {
    project.loadProject(path.c_str(), &d);
    return true;
  } catch (const ProjectLibException&) {
  } catch (const swatchbank::SwatchbankException&) {
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ("Incomplete read", e.what());
  }
  EXPECT_EQ(nullptr, project.file);
  return false;
}

}  // namespace

TEST(DamagedProject, CutAtEveryLength) {
  PrivateTmpdir tmp;
  const std::string valid = validProject(tmp);
  ASSERT_TRUE(loads(tmp, valid));
  unsigned loaded = 0;
  for (std::size_t length = 0; length < valid.size(); ++length) {
    if (loads(tmp, valid.substr(0, length))) ++loaded;
  }
  // Cut anywhere but inside a database, the project loads what it holds.
  EXPECT_GT(loaded, valid.size() / 2);
  EXPECT_EQ(std::set<std::string>{"damaged.kpj"}, tmp.entries());
}

TEST(DamagedProject, RandomCorruption) {
  PrivateTmpdir tmp;
  const std::string valid = validProject(tmp);
  std::mt19937 random(20250307);
  for (int round = 0; round < 400; ++round) {
    std::string bytes = valid;
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i) {
      // Mostly the head and the records; now and then the databases and their counts.
      const std::size_t at = round % 4 == 0 ? random() % bytes.size() : random() % 3000;
      bytes[at] = static_cast<char>(random());
    }
    loads(tmp, bytes);
  }
  EXPECT_EQ(std::set<std::string>{"damaged.kpj"}, tmp.entries());
}
