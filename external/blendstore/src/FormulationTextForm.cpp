// The CSV text form, parsed by libcsv in strict RFC 4180 mode: fields keep every blank, a quote
// may only open and close a quoted field, and a quoted field may hold commas, doubled quotes
// and line breaks.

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
constexpr std::size_t kChunkSize = 1 << 16;

std::string lineText(unsigned long line) { return "line " + std::to_string(line); }

// A field as an error message shows it: quoted, and cut when long.
std::string shown(const std::string& field) {
  constexpr std::size_t kShownLength = 40;
  if (field.size() <= kShownLength) return "\"" + field + "\"";
  return "\"" + field.substr(0, kShownLength) + "...\"";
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

// Builds the database from whole records, tracking the line each record starts on.
class RecordCollector {
 public:
  detail::FormulationContent content;
  std::exception_ptr failure;

  void addField(const char* data, std::size_t size) {
    if (failure) return;
    std::string_view text(data == nullptr ? "" : data, data == nullptr ? 0 : size);
    try {
      if (fieldCount_ == fields_.size()) fields_.emplace_back();
      fields_[fieldCount_].assign(text);
    } catch (...) {
      failure = std::current_exception();
      return;
    }
    ++fieldCount_;
    line_ += lineBreaksIn(text);
    afterCarriageReturn_ = false;
  }

  // libcsv reports every CR and LF outside quotes as the end of a row, so CR LF comes as a
  // row followed by an empty one: that second one is no line of its own.
  void endRecord(int terminator) {
    if (failure) return;
    const bool secondHalfOfCrLf = terminator == '\n' && afterCarriageReturn_ && fieldCount_ == 0;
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
    fieldCount_ = 0;
  }

  // Where the record being read began.
  unsigned long recordLine() const { return recordLine_; }

  // Called once the input is read to its end without a parse error.
  void finish() const {
    if (stage_ == Stage::Name) throw FormFault(lineText(line_), "the file holds no database");
  }

 private:
  enum class Stage { Name, Header, Formulas };

  void takeRecord() {
    // Spreadsheets pad rows with empty cells; an empty trailing field says nothing.
    std::size_t count = fieldCount_;
    while (count > 0 && fields_[count - 1].empty()) --count;
    if (count == 0) return;  // a blank line
    switch (stage_) {
      case Stage::Name:
        // The name record may be left out; the database's name is then empty.
        if (fields_[0] == kFixedColumns[0]) {
          checkHeader(count);
          stage_ = Stage::Formulas;
          return;
        }
        if (fields_[0] != kNameKeyword || count > 2) {
          fault(
              "the first line must be \"formulation database,\" and the database name, or the "
              "header");
        }
        content.name = count == 2 ? fields_[1] : std::string();
        stage_ = Stage::Header;
        return;
      case Stage::Header:
        checkHeader(count);
        stage_ = Stage::Formulas;
        return;
      case Stage::Formulas:
        takeFormula(count);
        return;
    }
  }

  void checkHeader(std::size_t count) const {
    bool good = count >= kFixedColumnCount && (count - kFixedColumnCount) % 2 == 0;
    for (std::size_t i = 0; good && i < kFixedColumnCount; ++i) {
      good = fields_[i] == kFixedColumns[i];
    }
    for (std::size_t i = kFixedColumnCount; good && i < count; i += 2) {
      good = fields_[i] == kIngredientColumn && fields_[i + 1] == kAmountColumn;
    }
    if (!good) {
      fault(
          "the header must be \"color,L*,a*,b*,product,quantity\" followed by "
          "\"ingredient,amount\" pairs");
    }
  }

  void takeFormula(std::size_t count) {
    if (count < kFixedColumnCount) {
      fault("a formula needs a color name, L*, a*, b*, a product and a quantity");
    }
    if ((count - kFixedColumnCount) % 2 != 0) {
      fault("ingredient " + shown(fields_[count - 1]) + " has no amount");
    }
    const huemetry::ColorLab lab(number(1, "L*"), number(2, "a*"), number(3, "b*"),
                                 huemetry::ColorIlluminantObserver());
    // One formula reused from record to record keeps its strings' room.
    formula_.product = fields_[4];
    formula_.quantity = number(5, "the quantity");
    formula_.ingredients.resize((count - kFixedColumnCount) / 2);
    for (std::size_t i = kFixedColumnCount; i < count; i += 2) {
      FormulaIngredient& ingredient = formula_.ingredients[(i - kFixedColumnCount) / 2];
      ingredient.name = fields_[i];
      ingredient.amount = number(i + 1, "the amount");
    }
    content.addFormula(fields_[0], lab, formula_);
  }

  double number(std::size_t index, const std::string& what) const {
    const std::string& field = fields_[index];
    double value = 0.0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) {
      fault(what + " is not a finite number: " + shown(field));
    }
    return value;
  }

  [[noreturn]] void fault(const std::string& what) const {
    throw FormFault(lineText(recordLine_), what);
  }

  Stage stage_ = Stage::Name;
  std::vector<std::string> fields_;  // reused from record to record
  std::size_t fieldCount_ = 0;
  ColorFormula formula_;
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

detail::FormulationContent readTextForm(std::string_view bytes) {
  if (bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
    bytes.remove_prefix(kUtf8ByteOrderMark.size());
  }
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) != 0) {
    throw std::bad_alloc();
  }
  std::unique_ptr<csv_parser, ParserCloser> closer(&parser);
  csv_set_space_func(&parser, noSpaces);

  RecordCollector collector;
  // The packed store takes about as many bytes as the text.
  collector.content.store.reserve(bytes.size());
  // Callbacks can't throw through the C parser: they keep the first failure, and the input
  // goes in chunks so that reading stops soon after it.
  for (std::size_t at = 0; at < bytes.size() && !collector.failure; at += kChunkSize) {
    const std::string_view chunk = bytes.substr(at, kChunkSize);
    const std::size_t parsed =
        csv_parse(&parser, chunk.data(), chunk.size(), onField, onRecordEnd, &collector);
    if (parsed != chunk.size() && !collector.failure) {
      const std::size_t errorAt = at + parsed;
      const unsigned long line = 1 + lineBreaksIn(bytes.substr(0, errorAt));
      if (csv_error(&parser) == CSV_EPARSE) {
        throw FormFault(lineText(line),
                        "a quote stands inside a field that does not begin with one, or after "
                        "the quote that ends a field");
      }
      throw std::bad_alloc();
    }
  }
  if (!collector.failure && csv_fini(&parser, onField, onRecordEnd, &collector) != 0) {
    throw FormFault(lineText(collector.recordLine()), "the file ends inside a quoted field");
  }
  if (collector.failure) std::rethrow_exception(collector.failure);
  collector.finish();
  return std::move(collector.content);
}

namespace {

// RFC 4180: a field holding a comma, a quote or a line break goes in quotes, its quotes doubled.
void appendField(std::string& out, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(field);
    return;
  }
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
    });
  }
  return out;
}

}  // namespace blendstore
