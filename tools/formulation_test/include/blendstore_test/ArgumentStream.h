#pragma once
// The arguments of a command line that the parser has not taken yet, front first.

#include <deque>
#include <string>
#include <vector>

namespace blendstore_test {

class ArgumentStream {
 public:
  ArgumentStream() = default;
  explicit ArgumentStream(std::vector<std::string> arguments)
      : arguments_(arguments.begin(), arguments.end()) {}

  void push(std::string argument) { arguments_.push_back(std::move(argument)); }
  bool empty() const { return arguments_.empty(); }
  // Removes the front argument and answers it; the stream must not be empty.
  std::string next() {
    std::string front = std::move(arguments_.front());
    arguments_.pop_front();
    return front;
  }

 private:
  std::deque<std::string> arguments_;
};

}  // namespace blendstore_test
