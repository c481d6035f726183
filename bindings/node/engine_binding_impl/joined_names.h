// "a, b, c": the names of a table joined by commas, as the messages that say
// what a value must be one of list them.
#pragma once

#include <functional>
#include <string>

namespace dravik_native {

// The names of `table` in its order, each entry's name `nameOf(entry)` (by
// default the entry itself: a table of names).
template <typename Table, typename NameOf = std::identity>
std::string joinedNames(const Table& table, NameOf nameOf = {}) {
  std::string joined;
  for (const auto& entry : table) {
    if (!joined.empty()) joined += ", ";
    joined += std::invoke(nameOf, entry);
  }
  return joined;
}

}  // namespace dravik_native
