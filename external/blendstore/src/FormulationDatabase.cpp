#include "blendstore/FormulationDatabase.h"

#include <stdexcept>
#include <utility>

#include "FormulationContent.h"

namespace blendstore {

namespace {

const detail::FormulationContent& emptyContent() {
  static const detail::FormulationContent empty;
  return empty;
}

}  // namespace

FormulationDatabase::FormulationDatabase()
    : content_(std::make_unique<detail::FormulationContent>()) {}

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

void FormulationDatabase::loadFromFile(const std::string& fileName) {
  throw std::runtime_error("Loading \"" + fileName + "\": not implemented yet");
}

void FormulationDatabase::saveToFile(const std::string& fileName) const {
  throw std::runtime_error("Saving \"" + fileName + "\": not implemented yet");
}

void FormulationDatabase::print() const {}

std::string FormulationDatabase::name() const { return content_ ? content_->name : std::string(); }

void FormulationDatabase::setName(const std::string& name) {
  if (!content_) content_ = std::make_unique<detail::FormulationContent>();
  content_->name = name;
}

void FormulationDatabase::addFormulatedColor(const std::string& colorName,
                                             const huemetry::ColorLab& lab,
                                             const ColorFormula& formula) {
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

FormulatedColor FormulationDatabase::getFormulatedColor(unsigned index) const {
  if (index >= colorCount()) {
    throw std::out_of_range("Color " + std::to_string(index) +
                            " of the formulation database does not exist: it has " +
                            std::to_string(colorCount()));
  }
  const ColorEntry& color = content_->colors[index];
  return FormulatedColor(color.name, color.lab, color.formulas);
}

swatchbank::ColorDatabaseInterface* FormulationDatabase::createColorDatabase() const {
  throw std::runtime_error("Color database export: not implemented yet");
}

}  // namespace blendstore
