#include "blendstore_test/GenerateDatabaseSettings.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "blendstore_test/TextConversions.h"
#include "platform/TerminalText.h"

namespace blendstore_test {

const std::string settingsFileName = "generateDatabaseSettings.ini";

namespace {

constexpr std::size_t kMaximumLineLength = 255;

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// A folder opens for reading on Linux; it is no settings file all the same.
File openSettings(const std::string& fileName) {
  File file(std::fopen(fileName.c_str(), "r"));
  struct stat status {};
  if (file && (fstat(fileno(file.get()), &status) != 0 || S_ISDIR(status.st_mode))) file.reset();
  if (!file) throw std::runtime_error("Can't load " + fileName + " configuration file");
  return file;
}

// The next line without its line end (LF, or CR LF); false at the end of the file.
bool readLine(std::FILE* file, const std::string& fileName, unsigned lineNumber,
              std::string& line) {
  line.clear();
  int c;
  while ((c = std::getc(file)) != EOF && c != '\n') {
    line.push_back(static_cast<char>(c));
    // A CR that ends the line may still come, so one character of slack.
    if (line.size() > kMaximumLineLength + 1) break;
  }
  if (std::ferror(file)) {
    throw std::runtime_error("Can't read line " + std::to_string(lineNumber) + " of " + fileName);
  }
  if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaximumLineLength) {
    throw std::runtime_error("Line " + std::to_string(lineNumber) + " of " + fileName +
                             " is longer than 255 characters");
  }
  return c != EOF || !line.empty();
}

void applySetting(GenerateDatabaseSettings& settings, const std::string& line) {
  // The key ends at the first blank; a line without one is key and value at once.
  const std::size_t blank = line.find(' ');
  const std::string key = blank == std::string::npos ? line : line.substr(0, blank);
  const std::string value = blank == std::string::npos ? line : line.substr(blank + 1);

  if (key == "TOT_COLORS") {
    const int count = toInt(value);
    // Stored unsigned, a negative count would mean billions of colors.
    if (count < 0) throw std::invalid_argument("TOT_COLORS must not be negative");
    settings.totColors = static_cast<std::uint32_t>(count);
  } else if (key == "PRODUCT") {
    settings.products.push_back(value);
  } else if (key == "INGREDIENT") {
    settings.ingredients.push_back(value);
  } else if (key == "QUANTITY") {
    settings.quantities.push_back(toDouble(value));
  } else {
    std::cout << "Unknown code " << krx_platform::forTerminal(key) << '\n';
  }
}

}  // namespace

void loadGenerateDatabaseSettings(GenerateDatabaseSettings& settings, const std::string& fileName) {
  File file = openSettings(fileName);
  settings.products.clear();
  settings.ingredients.clear();
  settings.quantities.clear();
  settings.totColors = 0;

  std::string line;
  for (unsigned lineNumber = 1; readLine(file.get(), fileName, lineNumber, line); ++lineNumber) {
    if (!line.empty()) applySetting(settings, line);
  }
}

void printGenerateDatabaseSettings(const GenerateDatabaseSettings& settings, std::ostream& out) {
  out << "Tot colors: " << settings.totColors << '\n';
  out << "Products (" << settings.products.size() << ")\n";
  for (std::size_t i = 0; i < settings.products.size(); ++i) {
    out << "  [" << i << "]: " << krx_platform::forTerminal(settings.products[i]) << '\n';
  }
  out << "Ingredients (" << settings.ingredients.size() << ")\n";
  for (std::size_t i = 0; i < settings.ingredients.size(); ++i) {
    out << "  [" << i << "]: " << krx_platform::forTerminal(settings.ingredients[i]) << '\n';
  }
  out << "Quantities (" << settings.quantities.size() << ")\n";
  for (std::size_t i = 0; i < settings.quantities.size(); ++i) {
    out << "  [" << i << "]: " << settings.quantities[i] << '\n';
  }
}

}  // namespace blendstore_test
