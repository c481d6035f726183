/*
 * Translates between enumerator names and numbers by searching a caller's list from the front. The
 * first match wins in both directions, so the order of the list matters.
 */
#include "api/enumerator_names.h"

#include <algorithm>

#include "engine/utils/string_utils.h"

namespace qor {

std::optional<std::uint32_t> enumeratorValue(std::span<const EnumeratorName> names, std::string_view name) {
  for (const auto& entry : names) {
    if (entry.name == name) return entry.value;
  }
  return std::nullopt;
}

Result<std::uint32_t> enumeratorValueOrError(std::span<const EnumeratorName> names, std::string_view name) {
  if (auto value = enumeratorValue(names, name)) return *value;
  return Error(ErrorId::BLOCK_PROPERTY_INVALID_ENUM_VALUE_CHOICES,
               {{"choices", utils::joinQuoted(enumeratorNameList(names), ", ", '\'')}});
}

// With the entries {"A", 1} and {"B", 1}, both names give 1, but 1 gives back only "A".
std::optional<std::string_view> enumeratorName(std::span<const EnumeratorName> names, std::uint32_t value) {
  for (const auto& entry : names) {
    if (entry.value == value) return entry.name;
  }
  return std::nullopt;
}

std::vector<std::string> enumeratorNameList(std::span<const EnumeratorName> names) {
  std::vector<std::string> list;
  list.reserve(names.size());
  for (const auto& entry : names) {
    // A repeated name is listed once, at its first position, which is also the entry a search by
    // name finds.
    if (std::find(list.begin(), list.end(), entry.name) == list.end()) list.emplace_back(entry.name);
  }
  return list;
}

}  // namespace qor
