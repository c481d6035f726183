// Registering an editor action that runs one function for every selected
// block (through SelectionOpCallable) and adds one undo step when any block
// succeeded.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::core {
class ActionRegistry;
}

namespace qor::editor {

using PerBlockActionFunction = std::function<bool(ecs::Entity, const nlohmann::json&)>;

void registerPerBlockAction(core::ActionRegistry& registry, core::ServiceRegistry& services, const char* key,
                            PerBlockActionFunction function, std::optional<std::string> schema = std::nullopt);

}  // namespace qor::editor
