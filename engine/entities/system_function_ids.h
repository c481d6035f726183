// Identifiers of the functions through which a reflected component type
// makes a system depend on it (system_update_dependencies.h registers and
// calls them). They are fixed numbers, part of the records' interface, not
// hashes of the names beside them.
#pragma once

#include "engine/ecs/meta_hash.h"

namespace qor::entities::system_functions {

// addUpdateDependency(scene service&, ISystem&): the system depends on the
// component in the scene registry.
inline constexpr ecs::HashedString addSystemUpdateDependency =
    ecs::HashedString::withFixedId("addUpdateDependency", 0xa0c191aau);
// The same dependency, asked for by the declarations that skip generated
// dependencies.
inline constexpr ecs::HashedString addSystemUpdateDependencyNonGenerated =
    ecs::HashedString::withFixedId("addUpdateDependencyNonGenerated", 0xb8f71c72u);

}  // namespace qor::entities::system_functions
