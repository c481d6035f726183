/*
 * Copies a block by a save and load round trip, then places the copy beside its source when asked.
 * Scopes are granted before the copy is attached, so a detached copy has them too. The copy must
 * sit in its final slot before the track step, which reads the copy's index to know where the
 * later start times begin. A failing step returns its error at once and skips the rest.
 */
#include "engine/scene/block_duplication.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/scene/scene_serialization_actions.h"

namespace qor::scene {

namespace {

namespace db = designblocks;
using ecs::Entity;

// The role is read from the settings singleton in the main registry, not from the scene registry
// that holds the blocks.
core::EditorRole currentRole(core::ServiceRegistry& services) {
  auto& main = services.get<entities::MainEntitiesService>();
  return getSingletonComponent<settings::QORSettings>(main.registry).role;
}

// The component is created first when the block has none, because patch edits one that is already
// there.
void grantAll(ecs::Registry& reg, Entity block) {
  reg.getOrEmplace<db::DesignBlockScopes>(block);
  reg.patch<db::DesignBlockScopes>(block, [](db::DesignBlockScopes& scopes) { db::grantAllScopes(scopes); });
}

}  // namespace

Result<Entity> duplicateBlock(core::ServiceRegistry& services, Entity block, bool attach) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  auto& reg = entities.registry;
  const core::EditorRole role = currentRole(services);

  Result<std::string> text = SceneSerializationActions::saveBlocksToString(services, {block});
  if (!text.hasValue()) return std::move(text).error();
  Result<std::vector<Entity>> loaded = SceneSerializationActions::loadBlocksFromString(services, text.value(), std::nullopt);
  if (!loaded.hasValue()) return std::move(loaded).error();
  if (loaded.value().empty()) return Error(ErrorId::SCENE_BLOCKS_INPUT_INVALID);
  // The document was written from a single root block, so the first loaded entity is taken as its
  // copy.
  const Entity copy = loaded.value().front();

  // A render block as the copied root skips the grant for itself and for its descendants.
  if (!reg.allOf<db::RenderBlockTag>(copy) && role == core::EditorRole::Adopter) {
    grantAll(reg, copy);
    for (const Entity descendant : db::DesignBlockUtils::getChildren(copy, entities, true, false)) grantAll(reg, descendant);
  }
  if (!attach) return copy;

  // A block without a parent is no error: the copy is returned detached, as if attach were false.
  const auto* parent = std::as_const(reg).tryGet<Parent>(block);
  if (parent == nullptr) return copy;
  const Entity p = parent->value;
  if (Result<void> attached = db::DesignBlockActions::addToParent(entities, copy, p); !attached.hasValue()) {
    return std::move(attached).error();
  }
  // The copy is already a child of the parent here; this call gives it its place. For a block at
  // index 2 the copy is put at index 3.
  db::DesignBlockActions::insertChild(entities, copy, db::DesignBlockActions::getIndexInParent(entities, block) + 1, false);

  // In a track the copy stays in the track, right after the block (bringing
  // it forward would take it out of the track).
  if (reg.valid(p) && reg.allOf<db::Track>(p)) {
    const auto* type = std::as_const(reg).tryGet<db::DesignBlockType>(p);
    const bool captionTrack = type != nullptr && type->key == "//velmar.qor/captionTrack";
    const auto* common = std::as_const(reg).tryGet<db::CommonDesignBlockProps>(p);
    const bool alwaysOnBottom = common != nullptr && common->alwaysOnBottom;
    // Caption tracks are left out even when one of the other two conditions holds, so their
    // children keep their start times.
    if (!captionTrack && (reg.allOf<db::PageDurationSourceTag>(p) || alwaysOnBottom)) {
      // A duration that is not finite and positive moves nothing.
      const auto* duration = std::as_const(reg).tryGet<db::Duration>(block);
      const double d =
          duration != nullptr && std::isfinite(duration->value) && duration->value > 0.0 ? duration->value : 0.0;
      // Read after the insertion, so the shift begins with the copy itself, while the source and
      // the children before it keep their offsets. With a source at offset 2 and duration 3, a
      // copy that also starts at 2 moves to 5, and a following child at 5 moves to 8.
      const int from = db::DesignBlockActions::getIndexInParent(entities, copy);
      // Copied: the replacements below raise events whose listeners may
      // touch the list.
      const std::vector<Entity> children = reg.get<Children>(p).value;
      // A negative index, meaning that the copy is not in the list, starts the loop at its end, so
      // no child moves.
      for (std::size_t i = from < 0 ? children.size() : static_cast<std::size_t>(from); i < children.size(); ++i) {
        const Entity child = children[i];
        // Children without an offset are passed over, and a duration of zero replaces nothing, so
        // no needless change events are raised.
        if (const auto* offset = std::as_const(reg).tryGet<db::TimeOffset>(child); offset != nullptr && d > 0.0) {
          reg.replace<db::TimeOffset>(child, db::TimeOffset{offset->value + d});
        }
      }
    }
  }
  return copy;
}

}  // namespace qor::scene
