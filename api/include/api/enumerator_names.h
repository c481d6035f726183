// Enumeration values exchanged by name: a table of an enumeration's names
// with their stored values, and the one conversion of a name a host passes,
// which refuses a name outside the table (the typed setters of the module
// and the writes by key alike).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result/result.h"

namespace qor {

struct EnumeratorName {
  std::string_view name;
  std::uint32_t value;
};

// The value named `name` (exact, case-sensitive), or none.
std::optional<std::uint32_t> enumeratorValue(std::span<const EnumeratorName> names, std::string_view name);
// The value named `name`, or "BLOCK.PROPERTY_INVALID_ENUM_VALUE_CHOICES"
// listing every name of the table in its order ("'Crop', 'Cover', 'Contain'";
// a name the table spells twice once).
Result<std::uint32_t> enumeratorValueOrError(std::span<const EnumeratorName> names, std::string_view name);
// The name of the first enumerator whose value is `value`, or none.
std::optional<std::string_view> enumeratorName(std::span<const EnumeratorName> names, std::uint32_t value);
// The names in table order, each once.
std::vector<std::string> enumeratorNameList(std::span<const EnumeratorName> names);

}  // namespace qor
