#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "FormulationFiles.h"
#include "FormulationForms.h"
#include "platform/TerminalText.h"

namespace blendstore {

namespace {

// The ingredient column is as wide as the widest name shown in it, but never wider than this:
// a longer name is written whole and followed by the two blanks that end the column, so that a
// line costs its name and a bounded rest. With the indent and the longest number (24
// characters) a line of the widest column stays within 80 characters.
constexpr std::size_t kWidestColumn = 40;
constexpr std::size_t kNarrowestColumn = sizeof("ingredient") - 1;
// The table goes out in pieces of about this size.
constexpr std::size_t kOutputPiece = std::size_t{1} << 16;
// A name is escaped this many bytes at a time, so that a long one never sits whole, four times
// wider, in memory.
constexpr std::size_t kNamePiece = std::size_t{1} << 12;

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The end of the first piece of `text` of at most `most` (4 or more) bytes, placed so that the
// escaping treats both sides as it treats the whole text: no well-formed UTF-8 sequence may
// cross it. A sequence is a lead byte and at most three continuation bytes (10xxxxxx), so a cut
// before a byte that is no continuation byte, or after three continuation bytes in a row, is
// such a place; one of the four last places of a piece is one.
std::size_t pieceEnd(std::string_view text, std::size_t most) {
  if (text.size() <= most) return text.size();
  for (std::size_t back = 0; back < 4; ++back) {
    if (!isContinuationByte(text[most - back])) return most - back;
  }
  return most;
}

// Writes the table to a stream as it is made, a piece at a time, so that memory holds one piece
// whatever the table's size.
class TableWriter {
 public:
  explicit TableWriter(std::FILE* to) : to_(to) { buffer_.reserve(kOutputPiece + 4 * kNamePiece); }

  void text(std::string_view text) {
    buffer_ += text;
    spillWhenFull();
  }

  void blanks(std::size_t count) {
    buffer_.append(count, ' ');
    spillWhenFull();
  }

  // A name from a file, escaped for a terminal (platform/TerminalText.h); answers how many
  // characters it shows.
  std::size_t name(std::string_view name) {
    std::size_t shown = 0;
    while (!name.empty()) {
      const std::size_t end = pieceEnd(name, kNamePiece);
      const std::size_t before = buffer_.size();
      krx_platform::appendForTerminal(buffer_, name.substr(0, end));
      shown += buffer_.size() - before;
      name.remove_prefix(end);
      spillWhenFull();
    }
    return shown;
  }

  // How many characters a name shows in the ingredient column, or kWidestColumn + 1 for any
  // name wider than that column gets: a name of more bytes is (escaping only widens).
  std::size_t columnWidthOf(std::string_view name) {
    if (name.size() > kWidestColumn) return kWidestColumn + 1;
    scratch_.clear();
    krx_platform::appendForTerminal(scratch_, name);
    return scratch_.size();
  }

  void finish() { spill(); }

 private:
  void spillWhenFull() {
    if (buffer_.size() >= kOutputPiece) spill();
  }
  void spill() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), to_);
    buffer_.clear();
  }

  std::FILE* to_;
  std::string buffer_;
  std::string scratch_;
};

void writeFormula(TableWriter& out, PackedFormula formula) {
  out.text("\", quantity " + shortestText(formula.quantity()) + "\n");
  if (formula.ingredientCount() == 0) {
    out.text("    (no ingredients)\n");
    return;
  }
  std::size_t width = kNarrowestColumn;
  formula.forEachIngredient([&](std::string_view name, double) {
    width = std::max(width, std::min(kWidestColumn, out.columnWidthOf(name)));
  });
  out.text("    ingredient");
  out.blanks(width + 2 - kNarrowestColumn);
  out.text("amount\n");
  formula.forEachIngredient([&](std::string_view name, double amount) {
    out.text("    ");
    const std::size_t shown = out.name(name);
    out.blanks(shown <= width ? width + 2 - shown : 2);
    out.text(shortestText(amount));
    out.text("\n");
  });
}

}  // namespace

// One block per color: its position, name and L*a*b* value, then each formula with its
// product and quantity and an indented two-column list of ingredients and amounts. Numbers
// appear in their shortest exact form, as the files keep them. The names come from files and
// go to a terminal: each is escaped for it.
void printTable(const detail::FormulationContent& content, std::FILE* to) {
  TableWriter out(to);
  out.text("Formulation database \"");
  out.name(content.name);
  out.text("\": " + std::to_string(content.colors.size()) +
           (content.colors.size() == 1 ? " color\n" : " colors\n"));
  for (std::size_t c = 0; c < content.colors.size(); ++c) {
    const ColorRecord& color = content.colors[c];
    out.text("Color " + std::to_string(c) + " \"");
    out.name(content.colorName(color));
    out.text("\": L* " + shortestText(color.L) + ", a* " + shortestText(color.a) + ", b* " +
             shortestText(color.b) + " (D65/2)\n");
    std::size_t f = 0;
    content.forEachFormula(color, [&](PackedFormula formula, std::size_t) {
      out.text("  Formula " + std::to_string(f++) + ": product \"");
      out.name(formula.product());
      writeFormula(out, formula);
    });
  }
  out.finish();
}

}  // namespace blendstore
