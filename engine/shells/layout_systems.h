// Layout components and systems the engine's schedule and event wiring name.
// Owed by the layout area: until it is built these are plain records and the
// systems lay nothing out.
#pragma once

#include "engine/shells/events_components.h"
#include "engine/shells/shell_systems.h"

namespace qor::layout {

struct NeedsLayoutTag {};

// The real system mutes the scene's component events while it works.
class LayoutSystem final : public shells::UnbuiltSystem<LayoutSystem> {};
class LayoutProposalFeedbackSystem final : public shells::UnbuiltSystem<LayoutProposalFeedbackSystem> {};
class LayoutTransformsSystem final : public shells::UnbuiltSystem<LayoutTransformsSystem> {};
class UpdateGroupsSystem final : public shells::UnbuiltSystem<UpdateGroupsSystem> {};

}  // namespace qor::layout
