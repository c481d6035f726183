/*
 * Sets up group entities and stores their opacity, the one value of their own that the document
 * keeps here. Set-up mixes two kinds of component: some are forced to the group's values, others
 * are filled in only when absent. Reading replaces the opacity after both keys have been read.
 */
#include "engine/designblocks/blocks/design/group_block.h"

#include <cereal/archives/json.hpp>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

using namespace types::jsonfields;

// Kind, blend mode, time offset and duration are overwritten, so calling this again puts them back
// to these values. Opacity, handle behaviour and the layout tag survive a repeated call; an
// opacity of 0.4 set earlier stays 0.4.
void GroupBlock::addComponents(SceneEntitiesService& entities, Entity group) const {
  auto& reg = entities.registry;
  reg.emplaceOrReplace<DesignBlockKind>(group, DesignBlockKind{"group"});
  reg.emplaceOrReplace<types::BlendMode>(group, types::BlendMode::PassThrough);
  reg.getOrEmplace<types::Opacity>(group, types::Opacity{1.0f});
  reg.getOrEmplace<editor::CornerHandleBehavior>(group, editor::CornerHandleBehavior{3});
  reg.getOrEmplace<editor::EdgeHandleBehavior>(group, editor::EdgeHandleBehavior{4, 4, false});
  reg.getOrEmplace<layout::DoNotLayoutTag>(group);
  reg.emplaceOrReplace<TimeOffset>(group, TimeOffset{0.0});
  reg.emplaceOrReplace<Duration>(group, Duration{5.0});
}

void GroupBlock::collectSnapPoints(SceneEntitiesService& /*entities*/, Entity /*group*/, const glm::mat4& /*transform*/,
                                   std::vector<snapping::SnapPoint>& /*points*/) const {}

// A group without an opacity component is written as fully opaque, 1.0, which matches the default
// from set-up.
void GroupBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity group) const {
  const auto* opacity = services.get<SceneEntitiesService>().registry.tryGet<types::Opacity>(group);
  writeVersion(archive, 1);
  writeFloat(archive, "opacity", opacity != nullptr ? opacity->value : 1.0f);
}

// The version has to be read first, as it is written first, though its value changes nothing. The
// opacity is stored only once its read has succeeded.
void GroupBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity group) const {
  readVersion(archive);
  const float opacity = readFloat(archive, "opacity");
  services.get<SceneEntitiesService>().registry.emplaceOrReplace<types::Opacity>(group, types::Opacity{opacity});
}

}  // namespace qor::designblocks
