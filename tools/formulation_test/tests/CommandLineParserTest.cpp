// The parser against the command lines a user may type, each run in a child process because
// help, version and every malformed argument end the process.

#include "blendstore_test/CommandLineParser.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace {

using blendstore_test::ArgumentStream;
using blendstore_test::CommandLineParser;
using tool_test::kReturned;

// Plain marker texts, so an expected output of kHelp plus a line end shows the parser wrote
// exactly its help text; the same goes for the version.
const char kHelp[] = "HELP TEXT";
const char kVersion[] = "1.2.3.4";

// Chooses what registerOptions adds to the parser; every case in kCases names one of these.
enum class Registration {
  Tool,           // the tool's own: option "mode m" with fallback "0"
  ToolEmptyHelp,  // the same with an empty help text
  Extended,       // also option "level l", flag "verbose V" and command "convert"
};

// What a parse that returns left behind, written by the child on standard output.
std::string summary(const CommandLineParser& parser) {
  // Built as one string so the parent compares it whole; isFound answers a bool, which streams as
  // 0 or 1.
  std::ostringstream text;
  text << "mode=" << parser.getValue("mode") << " found=" << parser.isFound("mode")
       << " positional=[";
  for (const std::string& argument : parser.positionalArguments) text << argument << ';';
  text << ']';
  // Only the Extended registration adds the flag "verbose", so its presence picks the longer
  // summary; flags.at would throw under the other registrations.
  if (parser.flags.count("verbose") != 0) {
    text << " level=" << parser.getValue("level")
         << " verbose=" << parser.flags.at("verbose")->count << " command=" << parser.commandName;
  }
  return text.str();
}

void registerOptions(CommandLineParser& parser, Registration registration) {
  // Both names reach one option: the cases spell it --mode and -m, and it falls back to "0" when
  // neither is given.
  parser.addOption("mode m", "0");
  if (registration != Registration::Extended) return;
  // A tab separates the names as a blank does: "-ml 1 2" sets level through its short name l. The
  // empty fallback shows in the summary as "level=".
  parser.addOption("level\tl", "");
  parser.addFlag("verbose V");
  // addCommand answers the command's own parser, where its options are registered; the callback
  // gets the command word and that parser after the rest of the line is parsed, so its text comes
  // before the main summary.
  CommandLineParser& convert = parser.addCommand(
      "convert", "CONVERT HELP", [](std::string word, CommandLineParser* commandParser) {
        std::cout << "callback " << word << " to=" << commandParser->getValue("to") << " [";
        for (const std::string& argument : commandParser->positionalArguments) {
          std::cout << argument << ';';
        }
        std::cout << "] ";
      });
  // The fallback "bin" shows in the case "-5 convert", where the command gets no argument of its
  // own.
  convert.addOption("to t", "bin");
}

// One command line, the registration it is parsed under, and what the child must write and how it
// must end.
struct Case {
  std::vector<std::string> arguments;
  Registration registration;
  std::string out;  // the summary when the parse returns, else what the parser wrote
  std::string err;
  int exitCode;
};

// Angle brackets make empty arguments visible in the failure trace: {"help", ""} shows as
// <help><>.
std::string describe(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += "<" + argument + ">";
  return text;
}

const Registration kTool = Registration::Tool;
const Registration kExtended = Registration::Extended;
// Help and version are written followed by a line end.
const std::string kHelpOut = std::string(kHelp) + "\n";
const std::string kVersionOut = std::string(kVersion) + "\n";
// Summaries shared by several cases; kMode2 is what every spelling of "mode 2" with the positional
// "db.csv" leaves.
const std::string kNoMode = "mode=0 found=0 positional=[]";
const std::string kMode2 = "mode=2 found=1 positional=[db.csv;]";
const std::string kExtendedNothing = "mode=0 found=0 positional=[] level= verbose=0 command=";

// Each case ends one of three ways: kReturned when parse returned and the summary was printed, 0
// after help or version, 1 after an error on standard error.
const Case kCases[] = {
    // No argument or positional ones only: the fallback, not found.
    {{}, kTool, kNoMode, "", kReturned},
    {{"a", "b"}, kTool, "mode=0 found=0 positional=[a;b;]", "", kReturned},
    // The four spellings of one option value; the last value wins.
    {{"-m", "2", "db.csv"}, kTool, kMode2, "", kReturned},
    {{"--mode", "2", "db.csv"}, kTool, kMode2, "", kReturned},
    {{"--mode=2", "db.csv"}, kTool, kMode2, "", kReturned},
    {{"-m=2", "db.csv"}, kTool, kMode2, "", kReturned},
    {{"db.csv", "-m", "2"}, kTool, kMode2, "", kReturned},
    {{"-m", "1", "--mode", "2"}, kTool, "mode=2 found=1 positional=[]", "", kReturned},
    {{"--mode=a=b"}, kTool, "mode=a=b found=1 positional=[]", "", kReturned},
    // Missing values.
    {{"--mode="}, kTool, "", "Error: missing value for --mode.\n", 1},
    {{"-m="}, kTool, "", "Error: missing value for -m.\n", 1},
    {{"-m"}, kTool, "", "Error: missing argument for -m.\n", 1},
    {{"--mode"}, kTool, "", "Error: missing argument for --mode.\n", 1},
    {{"x", "-m"}, kTool, "", "Error: missing argument for -m.\n", 1},
    // An option takes the next argument whatever it looks like; numbers and "-" are values.
    {{"-m", "-5"}, kTool, "mode=-5 found=1 positional=[]", "", kReturned},
    {{"-m", "--"}, kTool, "mode=-- found=1 positional=[]", "", kReturned},
    {{"--mode", "-x"}, kTool, "mode=-x found=1 positional=[]", "", kReturned},
    {{"-5", "-", "-0.5"}, kTool, "mode=0 found=0 positional=[-5;-;-0.5;]", "", kReturned},
    // Unknown names.
    {{"-x"}, kTool, "", "Error: -x is not a recognised flag or option.\n", 1},
    {{"--x"}, kTool, "", "Error: --x is not a recognised flag or option.\n", 1},
    {{"-mx", "1"}, kTool, "", "Error: 'x' in -mx is not a recognised flag or option.\n", 1},
    {{"-mx"}, kTool, "", "Error: missing argument for 'm' in -mx.\n", 1},
    {{"-mx=1"}, kTool, "", "Error: -mx is not a recognised option.\n", 1},
    {{"--x=1"}, kTool, "", "Error: --x is not a recognised option.\n", 1},
    {{"--=1"}, kTool, "", "Error: -- is not a recognised option.\n", 1},
    {{"---m"}, kTool, "", "Error: ---m is not a recognised flag or option.\n", 1},
    {{"--help=1"}, kTool, "", "Error: --help is not a recognised option.\n", 1},
    {{"-x", "--help"}, kTool, "", "Error: -x is not a recognised flag or option.\n", 1},
    // Help and version end the process as soon as they are met.
    {{"-h"}, kTool, kHelpOut, "", 0},
    {{"--help"}, kTool, kHelpOut, "", 0},
    {{"-v"}, kTool, kVersionOut, "", 0},
    {{"--version"}, kTool, kVersionOut, "", 0},
    {{"-mh", "1"}, kTool, kHelpOut, "", 0},
    {{"-hm"}, kTool, kHelpOut, "", 0},
    {{"-v", "-h"}, kTool, kVersionOut, "", 0},
    {{"--help", "-x"}, kTool, kHelpOut, "", 0},
    {{"-m", "2", "--version", "--mode="}, kTool, kVersionOut, "", 0},
    {{"-h"}, Registration::ToolEmptyHelp, "", "Error: -h is not a recognised flag or option.\n", 1},
    {{"--help"},
     Registration::ToolEmptyHelp,
     "",
     "Error: --help is not a recognised flag or option.\n",
     1},
    {{"-v"}, Registration::ToolEmptyHelp, kVersionOut, "", 0},
    // "--" ends the options.
    {{"--", "-m", "2"}, kTool, "mode=0 found=0 positional=[-m;2;]", "", kReturned},
    {{"-m", "1", "--"}, kTool, "mode=1 found=1 positional=[]", "", kReturned},
    // Without commands "help" and the empty argument are positional.
    {{"help", ""}, kTool, "mode=0 found=0 positional=[help;;]", "", kReturned},
    // Flags count; letters of one group each take their own next argument.
    {{"-V", "--verbose", "-VV"},
     kExtended,
     "mode=0 found=0 positional=[] level= verbose=4 command=",
     "",
     kReturned},
    {{"-Vm", "3"},
     kExtended,
     "mode=3 found=1 positional=[] level= verbose=1 command=",
     "",
     kReturned},
    {{"-ml", "1", "2"},
     kExtended,
     "mode=1 found=1 positional=[] level=2 verbose=0 command=",
     "",
     kReturned},
    {{"-ml", "1"}, kExtended, "", "Error: missing argument for 'l' in -ml.\n", 1},
    {{"--verbose=1"}, kExtended, "", "Error: --verbose is not a recognised option.\n", 1},
    {{"-V=1"}, kExtended, "", "Error: -V is not a recognised option.\n", 1},
    // A command word takes the rest of the line to its own parser, then its callback runs.
    {{"-V", "convert", "-t", "csv", "a", "convert", "--verbose"},
     kExtended,
     "",
     "Error: --verbose is not a recognised flag or option.\n",
     1},
    {{"-V", "convert", "-t", "csv", "a", "convert"},
     kExtended,
     "callback convert to=csv [a;convert;] mode=0 found=0 positional=[] level= verbose=1 "
     "command=convert",
     "",
     kReturned},
    {{"-5", "convert"},
     kExtended,
     "callback convert to=bin [] mode=0 found=0 positional=[-5;] level= verbose=0 command=convert",
     "",
     kReturned},
    {{"x", "convert"},
     kExtended,
     "mode=0 found=0 positional=[x;convert;] level= verbose=0 command=",
     "",
     kReturned},
    {{"x", "help"},
     kExtended,
     "mode=0 found=0 positional=[x;help;] level= verbose=0 command=",
     "",
     kReturned},
    // The help command shows a command's own help text.
    {{"help", "convert"}, kExtended, "CONVERT HELP\n", "", 0},
    {{"help"}, kExtended, "", "Error: the help command requires an argument.\n", 1},
    {{"help", "nothing"}, kExtended, "", "Error: 'nothing' is not a recognised command.\n", 1},
    {{"convert", "--help"}, kExtended, "CONVERT HELP\n", "", 0},
    {{"convert", "--version"},
     kExtended,
     "",
     "Error: --version is not a recognised flag or option.\n",
     1},
    {{}, kExtended, kExtendedNothing, "", kReturned},
};

TEST(CommandLineParser, EveryCaseWritesAndEndsAsExpected) {
  // Every case runs in its own child, so a parse that ends the process does not end the test, and
  // one case's registrations never reach the next.
  for (const Case& c : kCases) {
    SCOPED_TRACE(describe(c.arguments));
    const tool_test::ChildResult result = tool_test::runInChild([&c] {
      // ToolEmptyHelp passes an empty help text; with it -h and --help are refused as unknown
      // names while -v still prints the version.
      CommandLineParser parser(c.registration == Registration::ToolEmptyHelp ? "" : kHelp,
                               kVersion);
      registerOptions(parser, c.registration);
      ArgumentStream arguments(c.arguments);
      parser.parse(arguments);
      std::cout << summary(parser);
      // No case expects this text, so every parse that returns has consumed all its arguments,
      // including those after "--" or a command word.
      if (!arguments.empty()) std::cout << " arguments left";
    });
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.err, c.err);
    // For errors only standard error and the exit code are compared; standard output is left
    // unchecked.
    if (c.exitCode != 1) {
      EXPECT_EQ(result.out, c.out);
    }
  }
}

// Registering "m" again binds the short name to a new option with fallback "9" while "mode" keeps
// the first one; each value goes where its name leads: -m 1 and -m 3 to the new option, --mode 2
// to the old.
TEST(CommandLineParser, AnAliasRegisteredAgainLeadsToTheNewOption) {
  CommandLineParser parser(kHelp, kVersion);
  parser.addOption("mode m", "0");
  parser.addOption("m", "9");
  EXPECT_EQ(parser.getValue("m"), "9");
  ArgumentStream arguments({"-m", "1", "--mode", "2", "-m", "3"});
  parser.parse(arguments);
  EXPECT_TRUE(arguments.empty());
  EXPECT_EQ(parser.getValue("mode"), "2");
  EXPECT_EQ(parser.getValue("m"), "3");
  // values keeps every value given, in order; getValue answers the last, "3".
  EXPECT_EQ(parser.options.at("m")->values, (std::vector<std::string>{"1", "3"}));
}

TEST(CommandLineParser, NamesAreCaseSensitiveAndFlagsHaveNoValue) {
  CommandLineParser parser(kHelp, kVersion);
  parser.addOption("mode m", "0");
  parser.addFlag("quiet q");
  ArgumentStream arguments({"-q"});
  parser.parse(arguments);
  EXPECT_TRUE(parser.isFound("q"));
  EXPECT_TRUE(parser.isFound("quiet"));
  // A flag holds no value, so getValue answers "" even though the flag was found.
  EXPECT_EQ(parser.getValue("quiet"), "") << "flags are not consulted";
  // "Mode" and "M" differ from the registered names only in case, and are neither found nor
  // valued.
  EXPECT_FALSE(parser.isFound("Mode"));
  EXPECT_EQ(parser.getValue("Mode"), "");
  EXPECT_EQ(parser.getValue("M"), "");
}

}  // namespace
