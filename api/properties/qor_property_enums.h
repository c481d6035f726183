// The enumerator names of the enumerations the property table exchanges by
// name, in registration order, with their stored values.
#pragma once

#include <span>

#include "api/enumerator_names.h"

namespace qor {

// Specialised in qor_property_enums.cpp for each enumeration of the table.
template <typename E>
std::span<const EnumeratorName> enumeratorNames();

}  // namespace qor
