// BlendstoreTest run as a user runs it: its standard output and error and its exit code (the
// tool's -1 is 255 to the shell), in a working folder of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "krx_testing/TemporaryFolder.h"

namespace {

using tool_test::ChildResult;

// Usage text, expected after each refusal message and, followed by one more newline, for -h.
const std::string kUsage =
    "Usage:\n"
    "  BlendstoreTest -m <mode> <formulation-database-file-name>\n"
    "\n"
    "    mode                              0: convert CSV database to BIN\n"
    "                                      1: generate a database given configuration file "
    "generateDatabaseSettings.ini\n"
    "                                      2: check database file\n"
    "    formulation-database-file-name    File name of database to load/generate\n"
    "\n";
const std::string kBanner = std::string("BlendstoreTest - ") + KIT_VERSION + "\n";

ChildResult runTool(const krx_testing::TemporaryFolder& folder,
                    const std::vector<std::string>& arguments) {
  return tool_test::runProgram(BLENDSTORE_TEST_PROGRAM, folder.path(), arguments);
}

// Wraps each argument in angle brackets so empty or space-holding arguments show in traces; {"-m",
// " 1"} gives "<-m>< 1>".
std::string describe(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += "<" + argument + ">";
  return text;
}

TEST(ToolProcess, UsageColumnsLineUp) {
  // Every description starts in column 39.
  EXPECT_EQ(kUsage.find("0: convert") - kUsage.rfind('\n', kUsage.find("0: convert")), 39u);
  EXPECT_EQ(kUsage.find("File name") - kUsage.rfind('\n', kUsage.find("File name")), 39u);
}

TEST(ToolProcess, ArgumentsAndModesTheToolRefusesOrAnswersAtOnce) {
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
    std::string err;
    int exitCode;
  } cases[] = {
      {{}, "formulation-database-file-name requested\n\n" + kUsage, "", 255},
      {{"-m", "1"}, "formulation-database-file-name requested\n\n" + kUsage, "", 255},
      {{"-m", "3", "x.csv"}, "Not a valid mode\n\n" + kUsage, "", 255},
      {{"--mode=00", "x.csv"}, "Not a valid mode\n\n" + kUsage, "", 255},
      {{"-m", " 1", "x.csv"}, "Not a valid mode\n\n" + kUsage, "", 255},
      {{"-v"}, std::string(KIT_VERSION) + "\n", "", 0},
      {{"x.csv", "--version", "-m", "9"}, std::string(KIT_VERSION) + "\n", "", 0},
      {{"-h"}, kUsage + "\n", "", 0},
      {{"-m", "3", "--help"}, kUsage + "\n", "", 0},
      {{"-m"}, "", "Error: missing argument for -m.\n", 1},
      {{"-x", "data.csv"}, "", "Error: -x is not a recognised flag or option.\n", 1},
      {{"--mode="}, "", "Error: missing value for --mode.\n", 1},
      // Mode 0 looks at the name's last three characters before anything else.
      {{"-m", "0", "data.txt"},
       kBanner + "AN EXCEPTION OCCURED:\nInput file must be a .csv file\n",
       "",
       255},
      {{"-m", "0", "data.Csv"},
       kBanner + "AN EXCEPTION OCCURED:\nInput file must be a .csv file\n",
       "",
       255},
      {{"-m", "0", "ab"}, kBanner + "AN EXCEPTION OCCURED:\ninvalid string position\n", "", 255},
      // Without -m the mode is 0; of two positional arguments only the first counts.
      {{"ab"}, kBanner + "AN EXCEPTION OCCURED:\ninvalid string position\n", "", 255},
      {{"ab", "data.csv"}, kBanner + "AN EXCEPTION OCCURED:\ninvalid string position\n", "", 255},
      {{"data.txt", "-m", "0", "data.csv"},
       kBanner + "AN EXCEPTION OCCURED:\nInput file must be a .csv file\n",
       "",
       255},
      // Mode 1 without its settings file.
      {{"-m", "1", "gen.bin"},
       kBanner +
           "AN EXCEPTION OCCURED:\nCan't load generateDatabaseSettings.ini configuration file\n",
       "",
       255},
  };
  // The shared folder never gets a settings file, which the last case relies on.
  krx_testing::TemporaryFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.arguments));
    const ChildResult result = runTool(folder, c.arguments);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.exitCode, c.exitCode);
  }
}

TEST(ToolProcess, AFileThatCannotBeLoadedIsReportedAsSuch) {
  krx_testing::TemporaryFolder folder;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-m", "0", "missing.csv"},
        {"missing.csv"},
        {"-m", "2", "missing.bin"},
        {"-m", "2", "missing.csv"}}) {
    SCOPED_TRACE(describe(arguments));
    const ChildResult result = runTool(folder, arguments);
    // Load failures in both modes and both forms share this heading, whatever the tool was asked
    // to do.
    const std::string head = kBanner + "Exception during file load:\n";
    EXPECT_EQ(result.out.substr(0, head.size()), head);
    EXPECT_GT(result.out.size(), head.size() + 1) << "the exception's text follows";
    EXPECT_EQ(result.out.back(), '\n');
    // The only newline after the heading is the last character, so the exception's text fits on
    // one line.
    EXPECT_EQ(result.out.find('\n', head.size()), result.out.size() - 1) << "on one line";
    EXPECT_EQ(result.exitCode, 255);
  }
}

TEST(ToolProcess, GeneratorSettingsThatCannotMakeColorsEndTheRun) {
  krx_testing::TemporaryFolder folder;
  folder.write("generateDatabaseSettings.ini",
               "TOT_COLORS 2\nQUANTITY 0.5\nINGREDIENT White\nColour red\n");
  const ChildResult result = runTool(folder, {"-m", "1", "gen.bin"});
  EXPECT_EQ(result.out, kBanner +
                            "Unknown code Colour\n"
                            "Tot colors: 2\n"
                            "Products (0)\n"
                            "Ingredients (1)\n"
                            "  [0]: White\n"
                            "Quantities (1)\n"
                            "  [0]: 0.5\n"
                            "AN EXCEPTION OCCURED:\n"
                            "Can't generate colors: the settings hold no PRODUCT\n");
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_FALSE(std::filesystem::exists(folder.file("gen.bin")));

  // A quantity that overflows a double ends the run before the settings print, with the
  // conversion's own message.
  folder.write("generateDatabaseSettings.ini", "TOT_COLORS 1\nQUANTITY 1e999\n");
  EXPECT_EQ(runTool(folder, {"-m", "1", "gen.bin"}).out,
            kBanner + "AN EXCEPTION OCCURED:\nstod argument out of range\n");
}

// What files hold and the names of files reach the terminal escaped, so that a name holding an
// escape sequence can't clear the screen or set the window's title.
TEST(ToolProcess, FileContentsAndNamesReachTheTerminalEscaped) {
  krx_testing::TemporaryFolder folder;
  folder.write("generateDatabaseSettings.ini",
               "TOT_COLORS 0\nPRODUCT \x1B]0;title\x07\n\x1B[2J x\n");
  ChildResult result = runTool(folder, {"-m", "1", "gen.csv"});
  EXPECT_EQ(result.out, kBanner +
                            "Unknown code \\x1B[2J\n"
                            "Tot colors: 0\n"
                            "Products (1)\n"
                            "  [0]: \\x1B]0;title\\x07\n"
                            "Ingredients (0)\n"
                            "Quantities (0)\n");
  EXPECT_EQ(result.exitCode, 0);

  folder.write("\x1B[2J.csv",
               "color,L*,a*,b*,product,quantity\r\n\x9B"
               "31mred,1,2,3,P,1\r\n");
  result = runTool(folder, {"-m", "0", "\x1B[2J.csv"});
  EXPECT_EQ(result.out, kBanner +
                            "Formulation database \"\": 1 color\n"
                            "Color 0 \"\\x9B31mred\": L* 1, a* 2, b* 3 (D65/2)\n"
                            "  Formula 0: product \"P\", quantity 1\n"
                            "    (no ingredients)\n"
                            "\n"
                            "Saving database to \"\\x1B[2J.bin\"\n"
                            "DONE\n");
  // The escaped form is only for display; the file is written under its real name.
  EXPECT_TRUE(std::filesystem::exists(folder.file("\x1B[2J.bin")));

  result = runTool(folder, {"-m", "2", "\x1B[2Jmissing.bin"});
  // rfind with position 0 only matches at the start, so this tests that the output begins with the
  // expected heading and escaped name.
  EXPECT_EQ(result.out.rfind(
                kBanner + "Exception during file load:\n"
                          "Formulation database file \"\\x1B[2Jmissing.bin\": can't be opened",
                0),
            0u)
      << result.out;
}

}  // namespace
