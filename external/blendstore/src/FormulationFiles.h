#pragma once
// Files of a formulation database: which form a name selects, whole-file reading and saving,
// the printed table and the export to a color database.

#include <string>

#include "ByteStore.h"
#include "FormulationContent.h"
#include "swatchbank/ColorDatabaseInterface.h"

namespace blendstore {

enum class FileForm { Text, Binary };

// By the name's last three characters, "csv"/"CSV" or "bin"/"BIN"; any other ending throws
// std::invalid_argument.
FileForm formOf(const std::string& fileName);

// The file's bytes; std::runtime_error naming the file when it can't be opened or read.
ByteStore readWholeFile(const std::string& fileName);

// Puts `bytes` in place of the file whole, or throws std::runtime_error and leaves it as it was.
void writeWholeFile(const std::string& fileName, const std::string& bytes);

// The table print() writes, every name and text escaped for a terminal.
std::string describe(const detail::FormulationContent& content);

// std::length_error naming both numbers, before anything is made, for more colors than a
// color database holds.
swatchbank::ColorDatabaseInterface* makeColorDatabase(const detail::FormulationContent& content);

}  // namespace blendstore
