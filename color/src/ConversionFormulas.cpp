#include "ConversionFormulas.h"

#include <atomic>
#include <stdexcept>
#include <utility>
#include <vector>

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
  exprtk::expression<double> expressions[kSlotCount];
  bool compiled[kSlotCount] = {false, false, false};
};

namespace {

// The idle slot a thread tries first: threads are dealt the slots in turn.
unsigned ownIdleSlot(unsigned idleSlots) {
  static std::atomic<unsigned> nextThread{0};
  thread_local const unsigned own = nextThread.fetch_add(1, std::memory_order_relaxed) % idleSlots;
  return own;
}

void addSourceVariables(exprtk::symbol_table<double>& symbols, double& a, double& b, double& c) {
  symbols.add_variable("a", a);
  symbols.add_variable("b", b);
  symbols.add_variable("c", c);
}

// Whether the formula defines variables of its own. A local variable defined without a value
// keeps what the last evaluation left in it, so such a formula is compiled anew for every
// evaluation, as if nothing had run it before.
bool definesLocals(const std::string& text) {
  double a = 0.0, b = 0.0, c = 0.0;
  exprtk::symbol_table<double> symbols;
  addSourceVariables(symbols, a, b, c);
  exprtk::expression<double> expression;
  expression.register_symbol_table(symbols);
  using Parser = exprtk::parser<double>;
  Parser parser(Parser::settings_t(Parser::settings_t::compile_all_opts +
                                   Parser::settings_t::e_collect_vars));
  if (!parser.compile(text, expression)) return false;
  std::vector<Parser::dependent_entity_collector::symbol_t> used;
  parser.dec().symbols(used);
  for (const auto& symbol : used) {
    switch (symbol.second) {
      case Parser::e_st_local_variable:
      case Parser::e_st_local_vector:
      case Parser::e_st_local_string:
        return true;
      default:
        break;
    }
  }
  return false;
}

// The formula compiled over its own a, b, c and evaluated once.
bool evaluateAfresh(const std::string& text, double a, double b, double c, double& value) {
  exprtk::symbol_table<double> symbols;
  addSourceVariables(symbols, a, b, c);
  exprtk::expression<double> expression;
  expression.register_symbol_table(symbols);
  exprtk::parser<double> parser;
  if (!parser.compile(text, expression)) return false;
  value = expression.value();
  return true;
}

}  // namespace

// Borrows a compiled copy for one conversion and gives it back when the conversion ends, thrown
// or not.
struct ConversionFormulas::Lease {
  explicit Lease(const ConversionFormulas& owner) : compiled(owner.take()), owner_(owner) {}
  ~Lease() { owner_.giveBack(std::move(compiled)); }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  std::unique_ptr<Compiled> compiled;

 private:
  const ConversionFormulas& owner_;
};

ConversionFormulas::ConversionFormulas(const std::string (&texts)[kSlotCount]) {
  for (unsigned slot = 0; slot < kSlotCount; ++slot) texts_[slot] = texts[slot];
  std::unique_ptr<Compiled> first = compile();
  for (unsigned slot = 0; slot < kSlotCount; ++slot) {
    compiles_[slot] = first->compiled[slot];
    compiledPerEvaluation_[slot] = compiles_[slot] && definesLocals(texts_[slot]);
  }
  idle_[0].compiled.store(first.release(), std::memory_order_release);
}

ConversionFormulas::~ConversionFormulas() {
  for (IdleSlot& slot : idle_) delete slot.compiled.load(std::memory_order_acquire);
}

// An idle copy, the own slot's first; a new copy when every copy is lent to another thread.
std::unique_ptr<ConversionFormulas::Compiled> ConversionFormulas::take() const {
  const unsigned own = ownIdleSlot(kIdleSlotCount);
  for (unsigned i = 0; i < kIdleSlotCount; ++i) {
    std::atomic<Compiled*>& slot = idle_[(own + i) % kIdleSlotCount].compiled;
    if (slot.load(std::memory_order_relaxed) == nullptr) continue;
    // Acquire: the copy's variables and evaluation state as the thread that gave it back left them.
    if (Compiled* compiled = slot.exchange(nullptr, std::memory_order_acquire)) {
      return std::unique_ptr<Compiled>(compiled);
    }
  }
  return compile();
}

void ConversionFormulas::giveBack(std::unique_ptr<Compiled> compiled) const noexcept {
  const unsigned own = ownIdleSlot(kIdleSlotCount);
  for (unsigned i = 0; i < kIdleSlotCount; ++i) {
    Compiled* empty = nullptr;
    if (idle_[(own + i) % kIdleSlotCount].compiled.compare_exchange_strong(
            empty, compiled.get(), std::memory_order_release, std::memory_order_relaxed)) {
      compiled.release();
      return;
    }
  }
  // Every slot holds a copy already: this surplus one goes with `compiled`.
}

std::unique_ptr<ConversionFormulas::Compiled> ConversionFormulas::compile() const {
  auto compiled = std::make_unique<Compiled>();
  addSourceVariables(compiled->symbols, compiled->a, compiled->b, compiled->c);
  exprtk::parser<double> parser;
  for (unsigned slot = 0; slot < kSlotCount; ++slot) {
    compiled->expressions[slot].register_symbol_table(compiled->symbols);
    compiled->compiled[slot] = parser.compile(texts_[slot], compiled->expressions[slot]);
  }
  return compiled;
}

void ConversionFormulas::evaluate(unsigned count, double a, double b, double c,
                                  double* out) const {
  Lease lease(*this);
  Compiled& compiled = *lease.compiled;
  for (unsigned slot = 0; slot < count && slot < kSlotCount; ++slot) {
    // A later copy compiles the same text with the same settings as the first, so both agree;
    // the first copy's verdict is the one the loaded space reports.
    if (!compiles_[slot] || !compiled.compiled[slot]) {
      throw std::invalid_argument("Can't process expression");
    }
    if (compiledPerEvaluation_[slot]) {
      if (!evaluateAfresh(texts_[slot], a, b, c, out[slot])) {
        throw std::invalid_argument("Can't process expression");
      }
      continue;
    }
    // Set for every formula: a formula may assign to a, b or c, and the next one must still see
    // the source coordinates.
    compiled.a = a;
    compiled.b = b;
    compiled.c = c;
    out[slot] = compiled.expressions[slot].value();
  }
}

}  // namespace huemetry
