#pragma once
// The three conversion formulas of a custom color space, compiled once when the space is loaded
// and evaluated for every conversion. Only ConversionFormulas.cpp sees the expression library.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace huemetry {

class ConversionFormulas {
 public:
  static constexpr unsigned kSlotCount = 3;

  // Compiles every text over the variables a, b, c, on a thread of the library's own with a
  // stack large enough for any text within the limits, whatever thread calls. A text that is
  // too long, nested too deeply, asks for too large vectors or holds a string is refused before
  // it is compiled; loops may run a bounded number of iterations, past which an evaluation
  // throws. A text that does not compile is remembered, not thrown: it fails where it is
  // evaluated, as it would have if it were compiled there. Throws only when the compiler's
  // thread cannot be started or memory runs out outside a compile.
  explicit ConversionFormulas(const std::string (&texts)[kSlotCount]);
  ~ConversionFormulas();
  ConversionFormulas(const ConversionFormulas&) = delete;
  ConversionFormulas& operator=(const ConversionFormulas&) = delete;

  // Values of the first `count` formulas at (a, b, c), in slot order, into out[0..count).
  // Throws std::invalid_argument "Can't process expression" on reaching a formula that does not
  // compile. Safe on several threads at once.
  void evaluate(unsigned count, double a, double b, double c, double* out) const;

  // Why formula `slot` does not compile ("Can't process expression" when the expression library
  // refuses it, the limit it breaks, or the text of an exception its compile threw); empty when
  // it compiles.
  const std::string& failure(unsigned slot) const;

 private:
  // One compiled copy of the formulas with its own a, b, c. A conversion borrows a copy for its
  // evaluation, so threads never share the variables a compiled formula reads.
  struct Compiled;
  struct Lease;

  // Idle copies wait in these slots, each on a cache line of its own. A thread takes from and
  // gives back to a slot of its own first, so threads converting together rarely touch the same
  // slot; with more threads than slots the surplus copies are let go.
  static constexpr unsigned kIdleSlotCount = 16;
  struct IdleSlot {
    std::atomic<Compiled*> compiled{nullptr};
    char padding[64 - sizeof(std::atomic<Compiled*>)];
  };

  std::unique_ptr<Compiled> compileOnThisThread() const;
  bool evaluateAfresh(unsigned slot, double a, double b, double c, double& value) const;
  std::unique_ptr<Compiled> take() const;
  void giveBack(std::unique_ptr<Compiled> compiled) const noexcept;

  std::string texts_[kSlotCount];
  bool compiles_[kSlotCount];
  std::string failures_[kSlotCount];
  // What each loop of a formula may run: the formula's share of the iterations of an evaluation.
  std::uint64_t loopIterations_[kSlotCount];
  // Formulas with variables of their own, which may carry values from one evaluation to the
  // next: these are compiled anew for each evaluation instead.
  bool compiledPerEvaluation_[kSlotCount];
  mutable IdleSlot idle_[kIdleSlotCount];
};

}  // namespace huemetry
