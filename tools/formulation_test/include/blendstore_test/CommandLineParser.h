#pragma once
// The test tool's command line: options with aliases and a fallback, counted flags, command
// words with parsers of their own, and positional arguments. A malformed argument ends the
// process with a message on standard error and exit code 1; help and version end it with 0.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "blendstore_test/ArgumentStream.h"

namespace blendstore_test {

struct CommandLineOption {
  std::vector<std::string> values;  // every value given, in command-line order
  std::string fallback;             // what getValue answers when none was given
};

struct CommandLineFlag {
  std::int32_t count = 0;  // how many times the flag was given
};

class CommandLineParser {
 public:
  // Called with the command word and the parser that took the rest of the command line.
  using CommandCallback = std::function<void(std::string, CommandLineParser*)>;

  CommandLineParser(const std::string& helpText, const std::string& versionText);
  CommandLineParser(const CommandLineParser&) = delete;
  CommandLineParser& operator=(const CommandLineParser&) = delete;

  // One option under every alias in `names` (separated by white space); an alias that led to
  // another option leads to the new one from now on.
  void addOption(const std::string& names, const std::string& fallback);
  // One flag under every alias in `names`, re-pointed the same way.
  void addFlag(const std::string& names);
  // A command word whose parser takes every argument after it; answers that parser so that
  // the caller registers its options. A word registered again gets a new parser.
  CommandLineParser& addCommand(const std::string& word, const std::string& helpText,
                                CommandCallback callback = nullptr);

  // A flag given at least once, or an option with at least one value.
  bool isFound(const std::string& name) const;
  // The option's last value, its fallback without one, "" for a name that is no option.
  std::string getValue(const std::string& name) const;

  // Consumes the whole stream, or ends the process.
  void parse(ArgumentStream& arguments);

  [[noreturn]] void exitWithHelp() const;
  [[noreturn]] void exitWithVersion() const;

  std::vector<std::string> positionalArguments;
  std::string helpText;
  std::string versionText;
  CommandCallback commandCallback;
  // Aliases share one record, which lives as long as any name leads to it.
  std::map<std::string, std::shared_ptr<CommandLineOption>> options;
  std::map<std::string, std::shared_ptr<CommandLineFlag>> flags;
  std::map<std::string, std::unique_ptr<CommandLineParser>> commands;
  std::string commandName;

 private:
  void parseLongOption(const std::string& name, ArgumentStream& arguments);
  void parseShortOptions(const std::string& letters, ArgumentStream& arguments);
  void parseOptionValue(const std::string& prefix, const std::string& key,
                        const std::string& value);
  [[noreturn]] void parseHelpCommand(ArgumentStream& arguments);
};

}  // namespace blendstore_test
