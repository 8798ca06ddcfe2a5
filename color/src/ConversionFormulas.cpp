#include "ConversionFormulas.h"

#include <stdexcept>
#include <utility>

// The expression library is a large header: this is the one file of the kit that includes it.
#include "mrpt/3rdparty/exprtk.hpp"

namespace huemetry {

struct ConversionFormulas::Compiled {
  // The expressions read these three through the symbol table; they must not move once bound,
  // which is why a compiled copy lives on the heap and is handed around by pointer.
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  exprtk::symbol_table<double> symbols;
  exprtk::expression<double> expressions[slotCount];
  bool compiled[slotCount] = {false, false, false};
};

// Borrows an idle compiled copy for one conversion, or compiles a new one when every copy is
// in use on another thread; gives it back when the conversion ends, thrown or not.
struct ConversionFormulas::Lease {
  explicit Lease(const ConversionFormulas& owner) : owner_(owner) {
    {
      std::lock_guard<std::mutex> guard(owner_.idleLock_);
      if (!owner_.idle_.empty()) {
        compiled = std::move(owner_.idle_.back());
        owner_.idle_.pop_back();
      }
    }
    if (!compiled) {
      compiled = owner_.compile();
      // Room for every copy ever made, so that giving one back never allocates (nor throws).
      std::lock_guard<std::mutex> guard(owner_.idleLock_);
      owner_.idle_.reserve(++owner_.copies_);
    }
  }
  ~Lease() {
    std::lock_guard<std::mutex> guard(owner_.idleLock_);
    owner_.idle_.push_back(std::move(compiled));
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  std::unique_ptr<Compiled> compiled;

 private:
  const ConversionFormulas& owner_;
};

ConversionFormulas::ConversionFormulas(const std::string (&texts)[slotCount]) {
  for (unsigned slot = 0; slot < slotCount; ++slot) texts_[slot] = texts[slot];
  std::unique_ptr<Compiled> first = compile();
  for (unsigned slot = 0; slot < slotCount; ++slot) compiles_[slot] = first->compiled[slot];
  copies_ = 1;
  idle_.reserve(copies_);
  idle_.push_back(std::move(first));
}

ConversionFormulas::~ConversionFormulas() = default;

std::unique_ptr<ConversionFormulas::Compiled> ConversionFormulas::compile() const {
  auto compiled = std::make_unique<Compiled>();
  compiled->symbols.add_variable("a", compiled->a);
  compiled->symbols.add_variable("b", compiled->b);
  compiled->symbols.add_variable("c", compiled->c);
  exprtk::parser<double> parser;
  for (unsigned slot = 0; slot < slotCount; ++slot) {
    compiled->expressions[slot].register_symbol_table(compiled->symbols);
    compiled->compiled[slot] = parser.compile(texts_[slot], compiled->expressions[slot]);
  }
  return compiled;
}

void ConversionFormulas::evaluate(unsigned count, double a, double b, double c,
                                  double* out) const {
  Lease lease(*this);
  Compiled& compiled = *lease.compiled;
  compiled.a = a;
  compiled.b = b;
  compiled.c = c;
  for (unsigned slot = 0; slot < count && slot < slotCount; ++slot) {
    // A later copy compiles the same text with the same settings as the first, so both agree;
    // the first copy's verdict is the one the loaded space reports.
    if (!compiles_[slot] || !compiled.compiled[slot]) {
      throw std::invalid_argument("Can't process expression");
    }
    out[slot] = compiled.expressions[slot].value();
  }
}

}  // namespace huemetry
