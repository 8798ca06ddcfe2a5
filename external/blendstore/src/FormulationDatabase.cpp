/*
 * Keeps a formulation database's content behind one owned pointer and moves it between memory and
 * files. Loading parses a whole file into a fresh content before replacing the old one, and saving
 * builds the whole form before anything is written. A moved-from object holds no content: readers
 * then use a shared empty content and writers make a new one, so each method works on it. Copies
 * are deep.
 */
#include "blendstore/FormulationDatabase.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "FormulationContent.h"
#include "FormulationFiles.h"
#include "FormulationForms.h"

namespace blendstore {

namespace {

// A function-local static made on first use, standing in for a moved-from database's content so
// that readers need no null case.
const detail::FormulationContent& emptyContent() {
  static const detail::FormulationContent empty;
  return empty;
}

}  // namespace

FormulationDatabase::FormulationDatabase()
    : content_(std::make_unique<detail::FormulationContent>()) {}

// Deep copy: the new object owns its own content, copied from the other's, or from the empty one
// when the other was moved from.
FormulationDatabase::FormulationDatabase(const FormulationDatabase& other)
    : content_(std::make_unique<detail::FormulationContent>(other.content_ ? *other.content_
                                                                           : emptyContent())) {}

FormulationDatabase::FormulationDatabase(FormulationDatabase&& other) noexcept = default;

FormulationDatabase& FormulationDatabase::operator=(const FormulationDatabase& other) {
  if (this != &other) {
    content_ = std::make_unique<detail::FormulationContent>(other.content_ ? *other.content_
                                                                           : emptyContent());
  }
  return *this;
}

FormulationDatabase& FormulationDatabase::operator=(FormulationDatabase&& other) noexcept = default;

FormulationDatabase::~FormulationDatabase() = default;

// The name's ending chooses the form before any file is opened. Text is parsed as the file is
// read, and binary from its whole bytes. A FormFault becomes a std::runtime_error naming the file
// and its line or byte offset, while other exceptions pass unchanged. On any throw, content_ keeps
// the previous database.
void FormulationDatabase::loadFromFile(const std::string& fileName) {
  const FileForm form = formOf(fileName);
  detail::FormulationContent loaded;
  try {
    if (form == FileForm::Text) {
      FileReading file(fileName);
      loaded = readTextForm([&file](char* into, std::size_t room) { return file.read(into, room); },
                            file.reportedSize());
    } else {
      loaded = readBinaryForm(readWholeFile(fileName));
    }
  } catch (const FormFault& fault) {
    throw std::runtime_error("Formulation database file \"" + fileName + "\", " + fault.where() +
                             ": " + fault.what());
  }
  content_ = std::make_unique<detail::FormulationContent>(std::move(loaded));
}

// The whole form is built in memory first, so a FormTooLarge leaves the file untouched:
// refuseTooLargeSave always throws, and writeWholeFile only ever gets complete bytes.
void FormulationDatabase::saveToFile(const std::string& fileName) const {
  const FileForm form = formOf(fileName);
  const detail::FormulationContent& content = content_ ? *content_ : emptyContent();
  std::string bytes;
  try {
    bytes = form == FileForm::Text ? writeTextForm(content) : writeBinaryForm(content);
  } catch (const FormTooLarge&) {
    refuseTooLargeSave(fileName);
  }
  writeWholeFile(fileName, bytes);
}

void FormulationDatabase::print() const {
  printTable(content_ ? *content_ : emptyContent(), stdout);
  std::fflush(stdout);
}

std::string FormulationDatabase::name() const { return content_ ? content_->name : std::string(); }

void FormulationDatabase::setName(const std::string& name) {
  if (!content_) content_ = std::make_unique<detail::FormulationContent>();
  content_->name = name;
}

void FormulationDatabase::addFormulatedColor(const std::string& colorName,
                                             const huemetry::ColorLab& lab,
                                             const ColorFormula& formula) {
  // The lab value is checked first, and the formula only if the lab passes, so the message names
  // the first problem found.
  const char* reason = invalidColorReason(lab);
  if (reason == nullptr) reason = invalidFormulaReason(formula);
  if (reason != nullptr) {
    throw std::invalid_argument("Can't add a formula to color \"" + colorName + "\": " + reason);
  }
  if (!content_) content_ = std::make_unique<detail::FormulationContent>();
  content_->addFormula(colorName, lab, formula);
}

unsigned FormulationDatabase::colorCount() const {
  return content_ ? static_cast<unsigned>(content_->colors.size()) : 0u;
}

// colorCount is 0 without content, so passing this check also means content_ is set. The formulas
// are unpacked one by one from the packed store into a vector sized by the record's formula count.
FormulatedColor FormulationDatabase::getFormulatedColor(unsigned index) const {
  if (index >= colorCount()) {
    throw std::out_of_range("Color " + std::to_string(index) +
                            " of the formulation database does not exist: it has " +
                            std::to_string(colorCount()));
  }
  const ColorRecord& color = content_->colors[index];
  std::vector<ColorFormula> formulas;
  formulas.reserve(color.formulaCount);
  content_->forEachFormula(color, [&formulas](PackedFormula formula, std::size_t) {
    formulas.push_back(formula.unpack());
  });
  return FormulatedColor(std::string(content_->colorName(color)),
                         detail::FormulationContent::colorLab(color), std::move(formulas));
}

swatchbank::ColorDatabaseInterface* FormulationDatabase::createColorDatabase() const {
  return makeColorDatabase(content_ ? *content_ : emptyContent());
}

}  // namespace blendstore
