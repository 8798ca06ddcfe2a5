#pragma once
// The two file forms of a formulation database (external/blendstore/FileFormats.md): the CSV
// text form and the little-endian binary form, each read from and written to bytes in memory.
// A reader throws FormFault with the line or byte offset of the first thing it can't accept;
// the database turns it into an error that names the file.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ByteStore.h"
#include "FormulationContent.h"

namespace blendstore {

class FormFault : public std::runtime_error {
 public:
  // `where` is "line 12" or "byte offset 40".
  FormFault(std::string where, const std::string& what)
      : std::runtime_error(what), where_(std::move(where)) {}
  const std::string& where() const { return where_; }

 private:
  std::string where_;
};

detail::FormulationContent readTextForm(std::string_view bytes);
std::string writeTextForm(const detail::FormulationContent& content);

// Takes the file's bytes, which become the database's store.
detail::FormulationContent readBinaryForm(ByteStore bytes);
std::string writeBinaryForm(const detail::FormulationContent& content);

// Shortest text that reads back as exactly the same double (std::to_chars).
std::string shortestText(double value);

}  // namespace blendstore
