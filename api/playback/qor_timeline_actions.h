// The built-in editor actions that drive playback of a page and edit the
// timing and animations of the selected blocks through the facade.
#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "api/qor.h"

namespace qor {
class QOR;
}
namespace qor::core {
class ActionRegistry;
}

namespace qor {

// Registers the timeline actions in the places their slots hold.
void registerTimelineActions(QOR& api, core::ActionRegistry& registry);

// The block an action on one page acts on: the arguments' "id", else the
// root scene's current page, else the first page; none without pages.
std::optional<Block> resolvePlaybackPage(QOR& api, const nlohmann::json& arguments);

}  // namespace qor
