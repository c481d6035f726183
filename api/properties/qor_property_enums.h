// The enumerator names of the enumerations the property table exchanges by
// name, in registration order, with their stored values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

struct EnumeratorName {
  std::string_view name;
  std::uint32_t value;
};

// Specialised in qor_property_enums.cpp for each enumeration of the table.
template <typename E>
std::span<const EnumeratorName> enumeratorNames();

// The value named `name` (exact, case-sensitive), or none.
std::optional<std::uint32_t> enumeratorValue(std::span<const EnumeratorName> names, std::string_view name);
// The name of the first enumerator whose value is `value`, or none.
std::optional<std::string_view> enumeratorName(std::span<const EnumeratorName> names, std::uint32_t value);
std::vector<std::string> enumeratorNameList(std::span<const EnumeratorName> names);

}  // namespace qor
