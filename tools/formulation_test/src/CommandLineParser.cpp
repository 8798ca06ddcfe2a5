/*
 * Parses a command line against registered options, flags and command words, filling the shared
 * option and flag records and the list of positional arguments. parse takes arguments one at a
 * time and routes them to the long- and short-option parsers, which may pull the next argument as
 * a value. A command word hands the rest of the stream to that command's parser and then calls its
 * callback. A malformed argument ends the process through exitWithError, and help or version
 * through exitWithHelp or exitWithVersion, so a parse that returns has consumed the whole stream.
 */
#include "blendstore_test/CommandLineParser.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

namespace blendstore_test {

namespace {

[[noreturn]] void exitWithError(const std::string& message) {
  // Standard output is flushed first, so the error appears after everything already written there.
  std::cout.flush();
  std::cerr << message << std::flush;
  std::exit(1);
}

std::vector<std::string> splitAliases(const std::string& names) {
  std::istringstream in(names);
  std::vector<std::string> aliases;
  // Splits on any white space, so "mode  m" gives two aliases and an empty string gives none.
  for (std::string alias; in >> alias;) aliases.push_back(alias);
  return aliases;
}

bool startsWith(const std::string& text, const char* prefix) {
  // compare cannot match when the text is shorter than the prefix, so "-" does not start with
  // "--".
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

CommandLineParser::CommandLineParser(const std::string& helpText, const std::string& versionText)
    : helpText(helpText), versionText(versionText) {}

void CommandLineParser::addOption(const std::string& names, const std::string& fallback) {
  auto option = std::make_shared<CommandLineOption>();
  option->fallback = fallback;
  // Every alias points to the same record, so a value given as -m is read back through "mode".
  for (const std::string& alias : splitAliases(names)) options[alias] = option;
}

void CommandLineParser::addFlag(const std::string& names) {
  auto flag = std::make_shared<CommandLineFlag>();
  for (const std::string& alias : splitAliases(names)) flags[alias] = flag;
}

CommandLineParser& CommandLineParser::addCommand(const std::string& word,
                                                 const std::string& helpText,
                                                 CommandCallback callback) {
  // Command parsers get no version text, so --version or -v after a command word is an unknown
  // option.
  auto parser = std::make_unique<CommandLineParser>(helpText, "");
  parser->commandCallback = std::move(callback);
  CommandLineParser& added = *parser;
  // Registering a word again destroys its old parser, together with any reference that addCommand
  // returned for it.
  commands[word] = std::move(parser);
  return added;
}

bool CommandLineParser::isFound(const std::string& name) const {
  // Flags are looked up first, so a name registered as both a flag and an option answers for the
  // flag.
  if (auto flag = flags.find(name); flag != flags.end()) return flag->second->count > 0;
  if (auto option = options.find(name); option != options.end()) {
    return !option->second->values.empty();
  }
  return false;
}

std::string CommandLineParser::getValue(const std::string& name) const {
  auto option = options.find(name);
  if (option == options.end()) return "";
  const CommandLineOption& record = *option->second;
  // The last value wins, so "-m 1 -m 2" gives "2".
  return record.values.empty() ? record.fallback : record.values.back();
}

void CommandLineParser::exitWithHelp() const {
  std::cout << helpText << '\n' << std::flush;
  std::exit(0);
}

void CommandLineParser::exitWithVersion() const {
  std::cout << versionText << '\n' << std::flush;
  std::exit(0);
}

void CommandLineParser::parse(ArgumentStream& arguments) {
  // Command words count only before the first positional argument that is no number.
  bool commandMayFollow = true;
  while (!arguments.empty()) {
    std::string argument = arguments.next();
    // Everything after "--" is positional, even words that look like options or command words.
    if (argument == "--") {
      while (!arguments.empty()) positionalArguments.push_back(arguments.next());
      return;
    }
    if (startsWith(argument, "--")) {
      parseLongOption(argument.substr(2), arguments);
    } else if (startsWith(argument, "-")) {
      // A lone dash and negative numbers are values, not options.
      if (argument.size() == 1 || isDecimalDigit(argument[1])) {
        positionalArguments.push_back(std::move(argument));
      } else {
        parseShortOptions(argument.substr(1), arguments);
      }
    } else {
      if (commandMayFollow) {
        // The command's parser takes the rest of the stream, so nothing after the word reaches
        // this parser's positional arguments.
        if (auto command = commands.find(argument); command != commands.end()) {
          commandName = argument;
          CommandLineParser* commandParser = command->second.get();
          commandParser->parse(arguments);
          if (commandParser->commandCallback) {
            commandParser->commandCallback(argument, commandParser);
          }
          return;
        }
        // "help <word>" prints that command's help and exits; when no commands are registered,
        // "help" is an ordinary positional argument.
        if (argument == "help" && !commands.empty()) parseHelpCommand(arguments);
      }
      positionalArguments.push_back(std::move(argument));
      commandMayFollow = false;
    }
  }
}

void CommandLineParser::parseLongOption(const std::string& name, ArgumentStream& arguments) {
  // "--mode=2" gives key "mode" and value "2"; this form accepts only options, never flags.
  if (auto equals = name.find('='); equals != std::string::npos) {
    parseOptionValue("--", name.substr(0, equals), name.substr(equals + 1));
    return;
  }
  // A flag takes no value; each time it is given its count goes up by one.
  if (auto flag = flags.find(name); flag != flags.end()) {
    ++flag->second->count;
    return;
  }
  if (auto option = options.find(name); option != options.end()) {
    // An option takes the next argument whatever it is, so "--mode --x" gives mode the value
    // "--x".
    if (arguments.empty()) exitWithError("Error: missing argument for --" + name + ".\n");
    option->second->values.push_back(arguments.next());
    return;
  }
  // The built-in help and version apply only when no flag or option has that name and the matching
  // text is not empty.
  if (name == "help" && !helpText.empty()) exitWithHelp();
  if (name == "version" && !versionText.empty()) exitWithVersion();
  exitWithError("Error: --" + name + " is not a recognised flag or option.\n");
}

void CommandLineParser::parseShortOptions(const std::string& letters, ArgumentStream& arguments) {
  if (auto equals = letters.find('='); equals != std::string::npos) {
    parseOptionValue("-", letters.substr(0, equals), letters.substr(equals + 1));
    return;
  }
  // Only chooses the wording of the error messages below.
  const bool single = letters.size() == 1;
  // Letters are handled in order; in a bundle, each option letter takes the next argument from the
  // stream, so "-mn a b" gives m the value a and n the value b.
  for (char c : letters) {
    const std::string name(1, c);
    if (auto flag = flags.find(name); flag != flags.end()) {
      ++flag->second->count;
    } else if (auto option = options.find(name); option != options.end()) {
      if (arguments.empty()) {
        exitWithError(single ? "Error: missing argument for -" + name + ".\n"
                             : "Error: missing argument for '" + name + "' in -" + letters + ".\n");
      }
      option->second->values.push_back(arguments.next());
    } else {
      if (c == 'h' && !helpText.empty()) exitWithHelp();
      if (c == 'v' && !versionText.empty()) exitWithVersion();
      exitWithError(single ? "Error: -" + name + " is not a recognised flag or option.\n"
                           : "Error: '" + name + "' in -" + letters +
                                 " is not a recognised flag or option.\n");
    }
  }
}

void CommandLineParser::parseOptionValue(const std::string& prefix, const std::string& key,
                                         const std::string& value) {
  auto option = options.find(key);
  if (option == options.end()) {
    exitWithError("Error: " + prefix + key + " is not a recognised option.\n");
  }
  // "--mode=" is refused here instead of storing an empty value.
  if (value.empty()) exitWithError("Error: missing value for " + prefix + key + ".\n");
  option->second->values.push_back(value);
}

void CommandLineParser::parseHelpCommand(ArgumentStream& arguments) {
  if (arguments.empty()) exitWithError("Error: the help command requires an argument.\n");
  const std::string word = arguments.next();
  auto command = commands.find(word);
  if (command == commands.end()) {
    exitWithError("Error: '" + word + "' is not a recognised command.\n");
  }
  // Prints the command's own help text and exits with 0.
  command->second->exitWithHelp();
}

}  // namespace blendstore_test
