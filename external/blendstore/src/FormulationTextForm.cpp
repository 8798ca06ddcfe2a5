// The CSV text form, parsed by libcsv in strict RFC 4180 mode: fields keep every blank, a quote
// may only open and close a quoted field, and a quoted field may hold commas, doubled quotes
// and line breaks. The file comes a piece at a time and each field goes into the store as it
// is parsed, so that reading holds neither the file nor a record whole: what it holds is the
// database being built, a few fields and the longest field in libcsv's buffer.

#include <csv.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "FormulationForms.h"

namespace blendstore {

namespace {

constexpr std::string_view kNameKeyword = "formulation database";
constexpr std::string_view kFixedColumns[] = {"color", "L*", "a*", "b*", "product", "quantity"};
constexpr std::size_t kFixedColumnCount = 6;
constexpr std::string_view kIngredientColumn = "ingredient";
constexpr std::string_view kAmountColumn = "amount";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kPieceSize = 1 << 16;
// More than the first field of a database (a keyword, with a closing quote libcsv may hold).
constexpr std::size_t kLongestFirstField = 64;

constexpr const char kBadFirstLine[] =
    "the first line must be \"formulation database,\" and the database name, or the header";
constexpr const char kBadHeader[] =
    "the header must be \"color,L*,a*,b*,product,quantity\" followed by \"ingredient,amount\" "
    "pairs";

std::string lineText(unsigned long line) { return "line " + std::to_string(line); }

// A field as an error message shows it: quoted, and cut when long.
std::string shown(std::string_view field) {
  constexpr std::size_t kShownLength = 40;
  if (field.size() <= kShownLength) return "\"" + std::string(field) + "\"";
  return "\"" + std::string(field.substr(0, kShownLength)) + "...\"";
}

// Whether a decimal that std::from_chars found outside a double's range lies below 1 in size,
// so that it rounds to zero, rather than past the largest double. `text` is what from_chars
// matched: an optional minus, digits with at most one point, an optional exponent, and at
// least one digit that is not zero. Its size is in [10^(p - 1), 10^p) with p = (the place of
// its first digit that is not zero, counted from the point: 1 for the ones) + the exponent; it
// is below 1 when p <= 0. Read off the digits, so that no locale comes into it.
bool roundsToZero(std::string_view text) {
  // Far beyond any place a file's digits reach (kLargestFile) and any double's exponent: a
  // larger exponent tells the same.
  constexpr long long kExponentCap = 1LL << 40;
  std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
  const auto isDigit = [&text](std::size_t at) {
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
  };
  long long place = 0;
  bool significant = false;
  for (; isDigit(i); ++i) {
    significant = significant || text[i] != '0';
    if (significant) ++place;
  }
  if (!significant && i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] == '0'; ++i) --place;
  }
  while (i < text.size() && text[i] != 'e' && text[i] != 'E') ++i;
  long long exponent = 0;
  if (i < text.size()) {
    ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    for (; isDigit(i); ++i) exponent = std::min(kExponentCap, exponent * 10 + (text[i] - '0'));
    if (negative) exponent = -exponent;
  }
  return place + exponent <= 0;
}

// Line breaks inside `text`: LF, CR LF and a lone CR each count once.
unsigned long lineBreaksIn(std::string_view text) {
  unsigned long breaks = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++breaks;
    } else if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) {
      ++breaks;
    }
  }
  return breaks;
}

// Line breaks in the pieces read so far: a CR that ends one piece and an LF that begins the
// next are one break.
class LineCount {
 public:
  // The breaks before the first `length` bytes of the next piece and in them.
  unsigned long through(std::string_view piece, std::size_t length) const {
    unsigned long breaks = breaks_ + lineBreaksIn(piece.substr(0, length));
    if (endsWithCarriageReturn_ && length > 0 && piece[0] == '\n') --breaks;
    return breaks;
  }
  void add(std::string_view piece) {
    breaks_ = through(piece, piece.size());
    if (!piece.empty()) endsWithCarriageReturn_ = piece.back() == '\r';
  }

 private:
  unsigned long breaks_ = 0;
  bool endsWithCarriageReturn_ = false;
};

// Builds the database field by field, tracking the line each record starts on.
class RecordCollector {
 public:
  // The packed store takes about as many bytes as the text, and at most four times as many:
  // from the text's size it grows at most twice.
  explicit RecordCollector(std::size_t sizeHint) { content.store.reserve(sizeHint); }

  detail::FormulationContent content;
  std::exception_ptr failure;

  void addField(const char* data, std::size_t size) {
    if (failure) return;
    afterCarriageReturn_ = false;
    ++rowFields_;
    // An empty field counts only once a field with something in it follows: spreadsheets pad
    // their rows with empty cells, as many as they like, and those say nothing.
    if (size == 0) {
      ++emptyFields_;
      return;
    }
    const std::string_view text(data, size);
    try {
      for (; emptyFields_ > 0; --emptyFields_) take(std::string_view());
      take(text);
    } catch (...) {
      failure = std::current_exception();
      return;
    }
    line_ += lineBreaksIn(text);
  }

  // libcsv reports every CR and LF outside quotes as the end of a row, so CR LF comes as a
  // row followed by an empty one: that second one is no line of its own.
  void endRecord(int terminator) {
    if (failure) return;
    const bool secondHalfOfCrLf = terminator == '\n' && afterCarriageReturn_ && rowFields_ == 0;
    afterCarriageReturn_ = terminator == '\r';
    if (!secondHalfOfCrLf) {
      try {
        takeRecord();
      } catch (...) {
        failure = std::current_exception();
      }
      if (terminator == '\r' || terminator == '\n') ++line_;
    }
    recordLine_ = line_;
    rowFields_ = 0;
    fieldCount_ = 0;
    emptyFields_ = 0;
  }

  // Where the record being read began.
  unsigned long recordLine() const { return recordLine_; }

  // Whether the parser is inside the first field of the file's first record, which must be
  // one of the two keywords.
  bool inFirstField() const { return stage_ == Stage::Name && rowFields_ == 0 && !failure; }
  [[noreturn]] void refuseFirstLine() const { fault(kBadFirstLine); }

  // Called once the input is read to its end without a parse error.
  void finish() const {
    if (stage_ == Stage::Name) throw FormFault(lineText(line_), "the file holds no database");
  }

 private:
  enum class Stage { Name, Header, Formulas };
  enum class Kind { Name, Header, Formula };

  // The record's next field; its first decides what the record is.
  void take(std::string_view field) {
    const std::size_t index = fieldCount_++;
    if (index == 0) kind_ = kindOf(field);
    switch (kind_) {
      case Kind::Name:
        if (index > 1) fault(kBadFirstLine);
        if (index == 1) content.name.assign(field);
        return;
      case Kind::Header:
        checkHeaderField(index, field);
        return;
      case Kind::Formula:
        takeFormulaField(index, field);
        return;
    }
  }

  Kind kindOf(std::string_view first) const {
    switch (stage_) {
      case Stage::Name:
        // The name record may be left out; the database's name is then empty.
        if (first == kFixedColumns[0]) return Kind::Header;
        if (first != kNameKeyword) fault(kBadFirstLine);
        return Kind::Name;
      case Stage::Header:
        return Kind::Header;
      case Stage::Formulas:
        break;
    }
    return Kind::Formula;
  }

  // The record is whole; the empty fields at its end were never taken.
  void takeRecord() {
    const std::size_t count = fieldCount_;
    if (count == 0) return;  // a blank line
    switch (kind_) {
      case Kind::Name:
        stage_ = Stage::Header;
        return;
      case Kind::Header:
        if (count < kFixedColumnCount || (count - kFixedColumnCount) % 2 != 0) fault(kBadHeader);
        stage_ = Stage::Formulas;
        return;
      case Kind::Formula:
        finishFormula(count);
        return;
    }
  }

  void checkHeaderField(std::size_t index, std::string_view field) const {
    const std::string_view expected = index < kFixedColumnCount              ? kFixedColumns[index]
                                      : (index - kFixedColumnCount) % 2 == 0 ? kIngredientColumn
                                                                             : kAmountColumn;
    if (field != expected) fault(kBadHeader);
  }

  // The six fixed fields wait until the record has them all; each ingredient goes into the
  // store as it comes.
  void takeFormulaField(std::size_t index, std::string_view field) {
    if (index < kFixedColumnCount) {
      fixed_[index].assign(field);
      return;
    }
    if (index == kFixedColumnCount) beginFormula();
    if ((index - kFixedColumnCount) % 2 == 0) {
      ingredientAt_ = content.store.size();
      packed::appendText(content.store, field);
      return;
    }
    packed::appendNumber(content.store, number(field, "the amount"));
    ++ingredientCount_;
  }

  void beginFormula() {
    const double L = number(fixed_[1], "L*");
    const double a = number(fixed_[2], "a*");
    const double b = number(fixed_[3], "b*");
    const double quantity = number(fixed_[5], "the quantity");
    start_ = content.beginFormula(fixed_[0], L, a, b);
    packed::appendText(content.store, fixed_[4]);
    packed::appendNumber(content.store, quantity);
    countAt_ = content.store.size();
    packed::appendU32(content.store, 0);  // the ingredient count, known at the record's end
    ingredientCount_ = 0;
  }

  void finishFormula(std::size_t count) {
    if (count < kFixedColumnCount) {
      fault("a formula needs a color name, L*, a*, b*, a product and a quantity");
    }
    if ((count - kFixedColumnCount) % 2 != 0) {
      fault("ingredient " + shown(packed::textAt(content.store.data() + ingredientAt_)) +
            " has no amount");
    }
    if (count == kFixedColumnCount) beginFormula();
    packed::putU32At(content.store.data() + countAt_, ingredientCount_);
    // A failure drops the whole content, so the index need not outlive one.
    content.endFormula(start_, false);
  }

  // A number that rounds to zero is zero with its sign; one past the largest double is not
  // finite, as infinities and NaN are not.
  double number(std::string_view field, const std::string& what) const {
    double value = 0.0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    const bool whole = end == field.data() + field.size();
    if (error == std::errc::result_out_of_range && whole && roundsToZero(field)) {
      return field[0] == '-' ? -0.0 : 0.0;
    }
    if (error != std::errc() || !whole || !std::isfinite(value)) {
      fault(what + " is not a finite number: " + shown(field));
    }
    return value;
  }

  [[noreturn]] void fault(const std::string& what) const {
    throw FormFault(lineText(recordLine_), what);
  }

  Stage stage_ = Stage::Name;
  Kind kind_ = Kind::Name;
  std::size_t rowFields_ = 0;             // every field libcsv gave for the row, empty ones too
  std::size_t fieldCount_ = 0;            // the fields taken
  std::size_t emptyFields_ = 0;           // empty fields not taken yet
  std::string fixed_[kFixedColumnCount];  // reused from record to record
  detail::FormulationContent::FormulaStart start_{};
  std::size_t countAt_ = 0;
  std::size_t ingredientAt_ = 0;
  std::uint32_t ingredientCount_ = 0;
  unsigned long line_ = 1;
  unsigned long recordLine_ = 1;
  bool afterCarriageReturn_ = false;
};

extern "C" void onField(void* data, std::size_t size, void* collector) {
  static_cast<RecordCollector*>(collector)->addField(static_cast<const char*>(data), size);
}

extern "C" void onRecordEnd(int terminator, void* collector) {
  static_cast<RecordCollector*>(collector)->endRecord(terminator);
}

// RFC 4180 keeps blanks around fields: nothing counts as a space to trim.
extern "C" int noSpaces(unsigned char) { return 0; }

struct ParserCloser {
  void operator()(csv_parser* parser) const { csv_free(parser); }
};

}  // namespace

detail::FormulationContent readTextForm(const ReadPiece& readPiece, std::size_t sizeHint) {
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) != 0) {
    throw std::bad_alloc();
  }
  std::unique_ptr<csv_parser, ParserCloser> closer(&parser);
  csv_set_space_func(&parser, noSpaces);

  RecordCollector collector(sizeHint);
  const std::unique_ptr<char[]> buffer(new char[kPieceSize]);
  LineCount lines;
  for (bool first = true;; first = false) {
    std::string_view piece(buffer.get(), readPiece(buffer.get(), kPieceSize));
    if (piece.empty()) break;
    if (first && piece.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
      piece.remove_prefix(kUtf8ByteOrderMark.size());
    }
    // libcsv grows its field buffer by a fixed step; a step as large as the buffer doubles
    // it, so that a field of any length costs time in proportion to it.
    csv_set_blk_size(&parser, std::max(kPieceSize, csv_get_buffer_size(&parser)));
    // Callbacks can't throw through the C parser: they keep the first failure, which ends the
    // reading at the end of the piece.
    const std::size_t parsed =
        csv_parse(&parser, piece.data(), piece.size(), onField, onRecordEnd, &collector);
    if (collector.failure) std::rethrow_exception(collector.failure);
    // A first field longer than either keyword (a file of another kind, a device that never
    // ends) is refused now rather than once the whole file has passed into libcsv's buffer.
    if (collector.inFirstField() && parser.entry_pos > kLongestFirstField) {
      collector.refuseFirstLine();
    }
    if (parsed != piece.size()) {
      if (csv_error(&parser) == CSV_EPARSE) {
        throw FormFault(lineText(1 + lines.through(piece, parsed)),
                        "a quote stands inside a field that does not begin with one, or after "
                        "the quote that ends a field");
      }
      throw std::bad_alloc();
    }
    lines.add(piece);
  }
  if (csv_fini(&parser, onField, onRecordEnd, &collector) != 0) {
    throw FormFault(lineText(collector.recordLine()), "the file ends inside a quoted field");
  }
  if (collector.failure) std::rethrow_exception(collector.failure);
  collector.finish();
  return std::move(collector.content);
}

namespace {

// Throws FormTooLarge when `more` bytes would take the text past what a file may hold, before
// they are written.
void makeRoom(const std::string& out, std::size_t more) {
  if (out.size() > kLargestFile || more > kLargestFile - out.size()) throw FormTooLarge();
}

// RFC 4180: a field holding a comma, a quote or a line break goes in quotes, its quotes doubled.
void appendField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    makeRoom(out, field.size());
    out.append(field);
    return;
  }
  makeRoom(out, field.size() + 2 +
                    static_cast<std::size_t>(std::count(field.begin(), field.end(), '"')));
  out.push_back('"');
  for (char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void appendNumber(std::string& out, double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

}  // namespace

std::string shortestText(double value) {
  std::string text;
  appendNumber(text, value);
  return text;
}

std::string writeTextForm(const detail::FormulationContent& content) {
  std::string out;
  // The text takes about as many bytes as the packed store: room made once, and written into
  // where it lies, rather than copied on as it grows.
  out.reserve(std::min(content.store.size() + content.name.size() + 256, kLargestFile));
  out.append(kNameKeyword);
  out.push_back(',');
  appendField(out, content.name);
  out.append("\r\n");

  std::size_t widest = 0;
  for (const ColorRecord& color : content.colors) {
    content.forEachFormula(color, [&widest](PackedFormula formula, std::size_t) {
      widest = std::max<std::size_t>(widest, formula.ingredientCount());
    });
  }
  for (std::size_t i = 0; i < kFixedColumnCount; ++i) {
    if (i > 0) out.push_back(',');
    out.append(kFixedColumns[i]);
  }
  makeRoom(out, widest * (kIngredientColumn.size() + kAmountColumn.size() + 2));
  for (std::size_t i = 0; i < widest; ++i) {
    out.push_back(',');
    out.append(kIngredientColumn);
    out.push_back(',');
    out.append(kAmountColumn);
  }
  out.append("\r\n");

  for (const ColorRecord& color : content.colors) {
    const std::string_view colorName = content.colorName(color);
    content.forEachFormula(color, [&](PackedFormula formula, std::size_t) {
      appendField(out, colorName);
      for (double value : {color.L, color.a, color.b}) {
        out.push_back(',');
        appendNumber(out, value);
      }
      out.push_back(',');
      appendField(out, formula.product());
      out.push_back(',');
      appendNumber(out, formula.quantity());
      formula.forEachIngredient([&out](std::string_view name, double amount) {
        out.push_back(',');
        appendField(out, name);
        out.push_back(',');
        appendNumber(out, amount);
      });
      out.append("\r\n");
      makeRoom(out, 0);
    });
  }
  return out;
}

}  // namespace blendstore
