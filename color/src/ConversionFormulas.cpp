#include "ConversionFormulas.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

// The expression library is a large header: this is the one file of the kit that includes it.
#include "mrpt/3rdparty/exprtk.hpp"

namespace huemetry {

namespace {

// What a formula may ask of the expression library. The parser recurses once or more for every
// bracket and every link of an if-else chain, so the text's length and nesting bound the stack
// that a compile needs; the tree's depth bounds the stack of an evaluation, which runs on the
// caller's thread; vectors and loops bound the memory and time of a compile and an evaluation.
constexpr std::size_t kMaxFormulaLength = 8192;    // characters
constexpr int kMaxBracketNesting = 64;             // (, [ and { together
constexpr std::size_t kMaxParserStackDepth = 400;  // the parser's own recursion guard
constexpr std::size_t kMaxTreeDepth = 1000;        // nodes from the root to the deepest leaf
constexpr double kMaxVectorValues = 1000;          // all local vectors of a formula together
constexpr double kMaxLoopIterations = 1000000;     // all loops of an evaluation together
// A turn of a loop costs up to the formula's length times its vectors' values, so a long
// formula, or one with vectors, gets fewer turns: their product stays within this.
constexpr double kMaxLoopWork = 1e8;

// Compiles run on a thread of their own with this stack, whatever stack the caller has: six
// times what the deepest compile within the limits above takes in a sanitizer build (about
// 5 MB: a full-length if-else chain inside the deepest brackets).
constexpr std::size_t kCompilerStackSize = std::size_t{32} << 20;

using Parser = exprtk::parser<double>;

// Ends a loop that runs past its share of the iterations with an error instead of letting the
// evaluation run on. Loop nodes keep a pointer to it, so it lives as long as the expressions.
struct LoopBound : exprtk::loop_runtime_check {
  LoopBound() {
    loop_set = e_all_loops;
    max_loop_iterations = 0;
  }
  void handle_runtime_violation(const violation_context&) override {
    throw std::runtime_error("Loop ran past " + std::to_string(max_loop_iterations) +
                             " iterations");
  }
};

// A formula checked before it reaches the parser.
struct Screened {
  std::string failure;               // why the formula is refused; empty when it may compile
  std::uint64_t loopIterations = 0;  // what each of its loops may run
};

bool isWord(const std::string& value, const char* word) {
  if (value.size() != std::strlen(word)) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(value[i])) != word[i]) return false;
  }
  return true;
}

void applyLimits(Parser& parser, LoopBound& loops) {
  parser.settings().set_max_stack_depth(kMaxParserStackDepth);
  parser.settings().set_max_node_depth(kMaxTreeDepth);
  parser.register_loop_runtime_check(loops);
}

// The value of a vector's size as the parser would fold it: a constant expression; NaN when it
// is none (the parser then refuses the definition itself). A loop is no constant: it may run no
// turn here, and the check that ends it answers NaN too.
double constantValue(const std::string& text) {
  exprtk::symbol_table<double> none;
  exprtk::expression<double> expression;
  expression.register_symbol_table(none);
  LoopBound loops;
  Parser parser;
  applyLimits(parser, loops);
  try {
    if (!parser.compile(text, expression)) return std::nan("");
    return expression.value();
  } catch (const std::exception&) {
    return std::nan("");
  }
}

// Refuses what would make the parser recurse too deeply or memory grow too large, and shares the
// loop iterations among the formula's loops: loops may nest, and nested loops multiply, so with
// k loops each may run the k-th root of the whole; a long formula or one with vectors gets
// fewer iterations, as each of its turns costs more.
Screened screen(const std::string& text) {
  Screened out;
  if (text.size() > kMaxFormulaLength) {
    out.failure = "Formula longer than " + std::to_string(kMaxFormulaLength) + " characters";
    return out;
  }
  int nesting = 0;
  for (char c : text) {
    if (c == '(' || c == '[' || c == '{') {
      if (++nesting > kMaxBracketNesting) {
        out.failure =
            "Formula nested deeper than " + std::to_string(kMaxBracketNesting) + " brackets";
        return out;
      }
    } else if ((c == ')' || c == ']' || c == '}') && nesting > 0) {
      --nesting;
    }
  }

  exprtk::lexer::generator tokens;
  if (!tokens.process(text)) return out;  // the parser reports what it cannot read
  using Token = exprtk::lexer::token;
  unsigned loops = 0;
  double vectorValues = 0.0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    // A string may double on every turn of a loop and take gigabytes within the loop bound; a
    // conversion has no use for one.
    if (token.type == Token::e_string) {
      out.failure = "Formula holds a text string";
      return out;
    }
    if (token.type != Token::e_symbol) continue;
    if (isWord(token.value, "for") || isWord(token.value, "while") ||
        isWord(token.value, "repeat")) {
      ++loops;
    } else if (isWord(token.value, "var") && i + 2 < tokens.size() &&
               tokens[i + 1].type == Token::e_symbol &&
               tokens[i + 2].type == Token::e_lsqrbracket) {
      // var name[size]: the size runs to the matching bracket.
      std::size_t close = i + 3;
      for (int depth = 1; close < tokens.size(); ++close) {
        if (tokens[close].type == Token::e_lsqrbracket) ++depth;
        if (tokens[close].type == Token::e_rsqrbracket && --depth == 0) break;
      }
      if (close >= tokens.size()) continue;
      const std::size_t from = tokens[i + 2].position + 1;
      const double size = constantValue(text.substr(from, tokens[close].position - from));
      if (size > 0.0) vectorValues += size;
      if (vectorValues > kMaxVectorValues) {
        out.failure = "Formula's vectors hold more than " +
                      std::to_string(static_cast<long>(kMaxVectorValues)) + " values";
        return out;
      }
    }
  }
  if (loops > 0) {
    const double turnCost = static_cast<double>(text.size()) * std::max(vectorValues, 1.0);
    const double iterations = std::max(std::min(kMaxLoopIterations, kMaxLoopWork / turnCost), 1.0);
    double share = std::floor(std::pow(iterations, 1.0 / loops));
    while (share > 1.0 && std::pow(share, loops) > iterations) share -= 1.0;
    out.loopIterations = static_cast<std::uint64_t>(std::max(share, 1.0));
  }
  return out;
}

// Runs `work` on a thread of the library's own whose stack holds the deepest compile the limits
// allow, and waits for it; what `work` throws is thrown here.
void onCompilerStack(const std::function<void()>& work) {
  struct Job {
    const std::function<void()>* work;
    std::exception_ptr failure;
  } job{&work, nullptr};
  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (error == 0) {
    error = pthread_attr_setstacksize(&attributes, kCompilerStackSize);
    pthread_t thread;
    if (error == 0) {
      error = pthread_create(
          &thread, &attributes,
          [](void* argument) -> void* {
            Job& running = *static_cast<Job*>(argument);
            try {
              (*running.work)();
            } catch (...) {
              running.failure = std::current_exception();
            }
            return nullptr;
          },
          &job);
    }
    pthread_attr_destroy(&attributes);
    if (error == 0) pthread_join(thread, nullptr);
  }
  if (error != 0) {
    throw std::system_error(error, std::generic_category(), "Can't start the formula compiler");
  }
  if (job.failure) std::rethrow_exception(job.failure);
}

void addSourceVariables(exprtk::symbol_table<double>& symbols, double& a, double& b, double& c) {
  symbols.add_variable("a", a);
  symbols.add_variable("b", b);
  symbols.add_variable("c", c);
}

// Compiles one screened formula; false, with the reason in `failure`, when it does not compile
// (the parser's refusal reads "Can't process expression"; an exception, such as running out of
// memory, its own text).
bool compileScreened(const std::string& text, const Screened& screened, Parser& parser,
                     LoopBound& loops, exprtk::expression<double>& expression,
                     std::string& failure) {
  if (!screened.failure.empty()) {
    failure = screened.failure;
    return false;
  }
  loops.max_loop_iterations = screened.loopIterations;
  try {
    if (parser.compile(text, expression)) return true;
    failure = "Can't process expression";
  } catch (const std::exception& e) {
    failure = e.what();
  }
  return false;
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
  LoopBound loops;
  Parser parser(Parser::settings_t(Parser::settings_t::compile_all_opts +
                                   Parser::settings_t::e_collect_vars));
  applyLimits(parser, loops);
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

}  // namespace

struct ConversionFormulas::Compiled {
  // The expressions read these three through the symbol table, and their loops the bounds;
  // none may move once bound, which is why a compiled copy lives on the heap and is handed
  // around by pointer.
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  LoopBound loops[kSlotCount];
  exprtk::symbol_table<double> symbols;
  exprtk::expression<double> expressions[kSlotCount];
  bool compiled[kSlotCount] = {false, false, false};
  std::string failures[kSlotCount];
};

namespace {

// The idle slot a thread tries first: threads are dealt the slots in turn.
unsigned ownIdleSlot(unsigned idleSlots) {
  static std::atomic<unsigned> nextThread{0};
  thread_local const unsigned own = nextThread.fetch_add(1, std::memory_order_relaxed) % idleSlots;
  return own;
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
  std::unique_ptr<Compiled> first;
  onCompilerStack([&] {
    for (unsigned slot = 0; slot < kSlotCount; ++slot) {
      const Screened screened = screen(texts_[slot]);
      failures_[slot] = screened.failure;
      loopIterations_[slot] = screened.loopIterations;
    }
    first = compileOnThisThread();
    for (unsigned slot = 0; slot < kSlotCount; ++slot) {
      compiles_[slot] = first->compiled[slot];
      failures_[slot] = first->failures[slot];
      compiledPerEvaluation_[slot] = compiles_[slot] && definesLocals(texts_[slot]);
    }
  });
  idle_[0].compiled.store(first.release(), std::memory_order_release);
}

ConversionFormulas::~ConversionFormulas() {
  for (IdleSlot& slot : idle_) delete slot.compiled.load(std::memory_order_acquire);
}

const std::string& ConversionFormulas::failure(unsigned slot) const { return failures_[slot]; }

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
  std::unique_ptr<Compiled> compiled;
  onCompilerStack([&] { compiled = compileOnThisThread(); });
  return compiled;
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

std::unique_ptr<ConversionFormulas::Compiled> ConversionFormulas::compileOnThisThread() const {
  auto compiled = std::make_unique<Compiled>();
  addSourceVariables(compiled->symbols, compiled->a, compiled->b, compiled->c);
  for (unsigned slot = 0; slot < kSlotCount; ++slot) {
    compiled->expressions[slot].register_symbol_table(compiled->symbols);
    Parser parser;
    applyLimits(parser, compiled->loops[slot]);
    compiled->compiled[slot] = compileScreened(
        texts_[slot], Screened{failures_[slot], loopIterations_[slot]}, parser,
        compiled->loops[slot], compiled->expressions[slot], compiled->failures[slot]);
  }
  return compiled;
}

// The formula compiled over its own a, b, c and evaluated once.
bool ConversionFormulas::evaluateAfresh(unsigned slot, double a, double b, double c,
                                        double& value) const {
  bool compiled = false;
  onCompilerStack([&] {
    exprtk::symbol_table<double> symbols;
    addSourceVariables(symbols, a, b, c);
    exprtk::expression<double> expression;
    expression.register_symbol_table(symbols);
    LoopBound loops;
    Parser parser;
    applyLimits(parser, loops);
    std::string failure;
    compiled = compileScreened(texts_[slot], Screened{failures_[slot], loopIterations_[slot]},
                               parser, loops, expression, failure);
    if (compiled) value = expression.value();
  });
  return compiled;
}

void ConversionFormulas::evaluate(unsigned count, double a, double b, double c, double* out) const {
  Lease lease(*this);
  Compiled& compiled = *lease.compiled;
  for (unsigned slot = 0; slot < count && slot < kSlotCount; ++slot) {
    // A later copy compiles the same text with the same settings as the first, so both agree;
    // the first copy's verdict is the one the loaded space reports.
    if (!compiles_[slot] || !compiled.compiled[slot]) {
      throw std::invalid_argument("Can't process expression");
    }
    if (compiledPerEvaluation_[slot]) {
      if (!evaluateAfresh(slot, a, b, c, out[slot])) {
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
