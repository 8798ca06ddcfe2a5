#pragma once
// The two file forms of a formulation database (external/blendstore/FileFormats.md): the CSV
// text form and the little-endian binary form, each read from and written to bytes in memory.
// A reader throws FormFault with the line or byte offset of the first thing it can't accept;
// the database turns it into an error that names the file.

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ByteStore.h"
#include "FormulationContent.h"

namespace blendstore {

// The most bytes a formulation database file may hold, in either form: a load stops there
// whatever the file is (a pipe or a device too), and a save refuses to write more, so that
// every saved database loads back.
constexpr std::size_t kLargestFile = std::size_t{256} << 20;
// A text file's store takes at most four times its bytes (an ingredient ",,0" packs into
// twelve), so that no file makes a store larger than its 32-bit offsets reach.
static_assert(4 * kLargestFile < kLargestStore, "a loaded file's store fits its offsets");

class FormFault : public std::runtime_error {
 public:
  // `where` is "line 12" or "byte offset 40".
  FormFault(std::string where, const std::string& what)
      : std::runtime_error(what), where_(std::move(where)) {}
  const std::string& where() const { return where_; }

 private:
  std::string where_;
};

// What a writer throws, having written nothing, when the content's form would take more
// than kLargestFile bytes.
class FormTooLarge : public std::length_error {
 public:
  FormTooLarge() : std::length_error("larger than a formulation database file may be") {}
};

// Hands over the file's next bytes: fills up to `room` bytes at `into` and answers how many,
// fewer only at the end of the file, 0 once it is over.
using ReadPiece = std::function<std::size_t(char* into, std::size_t room)>;

// Reads the text form as its bytes come, so that the file is never held whole; `sizeHint` is
// the file's size when known, 0 when not.
detail::FormulationContent readTextForm(const ReadPiece& readPiece, std::size_t sizeHint);
std::string writeTextForm(const detail::FormulationContent& content);

// Takes the file's bytes, which become the database's store.
detail::FormulationContent readBinaryForm(ByteStore bytes);
std::string writeBinaryForm(const detail::FormulationContent& content);

// Shortest text that reads back as exactly the same double (std::to_chars).
std::string shortestText(double value);

}  // namespace blendstore
