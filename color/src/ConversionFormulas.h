#pragma once
// The three conversion formulas of a custom color space, compiled once when the space is loaded
// and evaluated for every conversion. Only ConversionFormulas.cpp sees the expression library.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace huemetry {

class ConversionFormulas {
 public:
  static constexpr unsigned slotCount = 3;

  // Compiles every text over the variables a, b, c with the expression library's default
  // settings. A text that does not compile is remembered, not thrown: it fails where it is
  // evaluated, as it would have if it were compiled there.
  explicit ConversionFormulas(const std::string (&texts)[slotCount]);
  ~ConversionFormulas();
  ConversionFormulas(const ConversionFormulas&) = delete;
  ConversionFormulas& operator=(const ConversionFormulas&) = delete;

  // Values of the first `count` formulas at (a, b, c), in slot order, into out[0..count).
  // Throws std::invalid_argument "Can't process expression" on reaching a formula that does not
  // compile. Safe on several threads at once.
  void evaluate(unsigned count, double a, double b, double c, double* out) const;

 private:
  // One compiled copy of the formulas with its own a, b, c. A conversion borrows a copy for its
  // evaluation, so threads never share the variables a compiled formula reads.
  struct Compiled;
  struct Lease;

  std::unique_ptr<Compiled> compile() const;

  std::string texts_[slotCount];
  bool compiles_[slotCount];
  mutable std::mutex idleLock_;
  mutable std::vector<std::unique_ptr<Compiled>> idle_;
  mutable std::size_t copies_ = 0;  // compiled copies made, idle or lent
};

}  // namespace huemetry
