#pragma once
// A named formulation database: colors, each a name and an L*a*b* value under D65/2 degree with
// one or more formulas, kept in the order they were first added. It reads and writes a CSV text
// form and a little-endian binary form (both described in external/blendstore/FileFormats.md)
// and exports its colors as a color database of the Swatchbank library.
//
// Every failure is a std::exception: std::invalid_argument for a bad argument or file name,
// std::out_of_range for an index past the end, std::length_error for more than a database
// holds, std::runtime_error for a file that can't be read, written or understood. A failing
// operation leaves the database as it was.

#include <cstddef>
#include <memory>
#include <string>

#include "blendstore/BlendstoreExport.h"
#include "blendstore/ColorFormula.h"
#include "blendstore/FormulatedColor.h"
#include "huemetry/ColorLab.h"
#include "swatchbank/ColorDatabaseInterface.h"

namespace blendstore {

namespace detail {
struct FormulationContent;  // the library's own; callers never see inside
}  // namespace detail

class BLENDSTORE_EXPORT FormulationDatabase {
 public:
  // Empty name, no colors.
  FormulationDatabase();
  FormulationDatabase(const FormulationDatabase& other);
  // The source is left an empty database with an empty name.
  FormulationDatabase(FormulationDatabase&& other) noexcept;
  FormulationDatabase& operator=(const FormulationDatabase& other);
  FormulationDatabase& operator=(FormulationDatabase&& other) noexcept;
  ~FormulationDatabase();

  // The form is chosen by the name's last three characters: "csv" or "CSV" for the text form,
  // "bin" or "BIN" for the binary form; any other ending throws std::invalid_argument.
  // Loading replaces name and colors all at once or, on any error, changes nothing; the
  // error's text names the file and the line (text form) or byte offset (binary form).
  // A file of either form holds at most 268435456 bytes (256 MiB): a regular file that is
  // larger is refused before it is read, and anything else that can be read (a pipe, a FIFO,
  // a device) is read up to that size and refused when it holds more; the error names the
  // file and the limit. A text file is read as it comes, never held whole: loading one takes
  // at most about 8 times its size in memory, in time that grows with its size alone.
  void loadFromFile(const std::string& fileName);
  // Writes a new file beside the old one and puts it in its place, so a failed save leaves
  // the previous file whole and no partial file behind (but for a failed flush of the folder
  // after the move, an I/O error, which is reported with the new file in place). A database whose
  // form would take more than 268435456 bytes (256 MiB), which no load would take, is not written:
  // the std::runtime_error names the file and the limit.
  void saveToFile(const std::string& fileName) const;

  // A readable table of the name, the colors and their formulas on standard output. Names and
  // texts come from files: the bytes a terminal would obey (controls but tab, the C1 controls
  // U+0080 to U+009F, bytes outside well-formed UTF-8) appear as \xHH, everything else, UTF-8
  // letters included, as it is; the database keeps every name as it is. A formula's ingredient
  // column is as wide as its widest shown name, at most 40 characters: a longer name is written
  // whole, followed by two blanks. The table is written as it is made, never held whole: it is
  // at most about 16 times the size of the database's text form (a line of 48 characters for
  // an unnamed ingredient ",,0"), and the memory it takes does not grow with it.
  void print() const;

  std::string name() const;
  void setName(const std::string& name);

  // Adds one formula to the color of that name and L*a*b* value (exactly equal), creating the
  // color at the end when there is none yet; a color's formulas keep their call order.
  // Throws std::invalid_argument, adding nothing, for an L*a*b* value that is not under
  // D65/2 degree or not finite, and for a quantity or ingredient amount that is not finite;
  // std::length_error once the database's names and formulas would pass 4 GiB in memory
  // (far more than a file may hold).
  void addFormulatedColor(const std::string& colorName, const huemetry::ColorLab& lab,
                          const ColorFormula& formula);

  unsigned colorCount() const;
  // A copy of the color at that position; std::out_of_range when index >= colorCount().
  FormulatedColor getFormulatedColor(unsigned index) const;

  // A new Swatchbank color database with one item per color, in order: the item's name is
  // the color's name (std::invalid_argument when longer than the item's 31 characters), its
  // text the database's name (cut to the item's 255 characters) and its colors those of
  // the L*a*b* value read against the white of each of the 16 illuminant/observer pairs,
  // that is ColorLab(L, a, b, pair).toXYZ() in each pair's slot; D65/2 degree holds the
  // color itself. A color database holds at most 32767 items: a database of more colors
  // throws std::length_error, naming both numbers, before anything is made. Its file keeps
  // each X, Y and Z as thousandths in a signed 32-bit number: the first color with a value
  // whose thousandfold, cut toward zero, does not fit (2147483.648 or more, -2147483.649 or
  // less) throws std::invalid_argument, naming the color, its L*a*b* value, the pair and the
  // coordinate, before anything is made. The caller owns the database and ends it with destroy().
  swatchbank::ColorDatabaseInterface* createColorDatabase() const;

 private:
  // Never null except in a moved-from database, which behaves as an empty one.
  std::unique_ptr<detail::FormulationContent> content_;
};

}  // namespace blendstore
