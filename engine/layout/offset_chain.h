// The offsets of a chain of moves (those of nested groups, outermost first),
// kept as a stack, with what tells in one step where a block moved by a
// run of them from a zero edge ends: at their exact sum, when every offset
// is a whole multiple of one power of two and the magnitudes add up to less
// than 2^24 of that power (and stay within the floats). Every partial sum is
// then a float, so that the additions, one after the other in any order,
// are exact and the exact sum is what they give.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

namespace qor::layout {

class OffsetChain {
 public:
  OffsetChain() { prefixes_.push_back({}); }

  void push(glm::vec2 offset);
  std::size_t size() const { return prefixes_.size() - 1; }
  // Keeps the first `count` offsets.
  void truncate(std::size_t count) { prefixes_.resize(count + 1); }

  // The sum along `axis` (0 or 1) of the offsets from `from` on that move
  // that axis (neither 0 nor NaN nor infinite), when the moves one after the
  // other from a zero edge give exactly that; nothing when no offset moves
  // it (0 for the sum then) or the additions may round.
  struct Sum {
    float value = 0.0f;
    bool moves = false;
  };
  std::optional<Sum> exactSum(std::size_t from, int axis) const;

 private:
  struct Axis {
    double sum = 0.0;
    double magnitude = 0.0;
    // The smallest exponent of the lowest set bit of an offset.
    int lowest = 1 << 20;
    std::size_t moving = 0;
  };
  std::vector<std::array<Axis, 2>> prefixes_;
};

}  // namespace qor::layout
