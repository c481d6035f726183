// Creation and destruction of blocks.
#include <atomic>
#include <cmath>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/text_document_typefaces.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/render_block_connections.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"

namespace qor::designblocks {

namespace {

core::EditorRole currentRole(core::ServiceRegistry& services) {
  auto& main = services.get<entities::MainEntitiesService>();
  return getSingletonComponent<settings::QORSettings>(main.registry).role;
}

// Clears the reference that `user` holds to the render block, by the render
// block's kind.
void clearReference(ecs::Registry& reg, Entity renderBlock, Entity user) {
  if (!reg.valid(user)) return;
  if (reg.allOf<FillBlockTag>(renderBlock)) {
    if (reg.allOf<Fill>(user)) reg.patch<Fill>(user, [](Fill& fill) { fill.value = ecs::nullEntity; });
  } else if (reg.allOf<ShapeBlockTag>(renderBlock)) {
    if (reg.allOf<DesignBlockShape>(user)) {
      reg.patch<DesignBlockShape>(user, [](DesignBlockShape& shape) { shape.value = ecs::nullEntity; });
    }
  } else if (reg.allOf<EffectBlockTag>(renderBlock)) {
    if (reg.allOf<DesignBlockEffectsStack>(user)) {
      reg.patch<DesignBlockEffectsStack>(user, [renderBlock](DesignBlockEffectsStack& stack) {
        std::erase(stack.effects, renderBlock);
      });
    }
  } else if (reg.allOf<BlurBlockTag>(renderBlock)) {
    if (reg.allOf<Blur>(user)) reg.patch<Blur>(user, [](Blur& blur) { blur.value = ecs::nullEntity; });
  } else if (reg.allOf<AnimationBlockTag>(renderBlock)) {
    if (reg.allOf<animation::BlockAnimations>(user)) {
      reg.patch<animation::BlockAnimations>(user, [renderBlock](animation::BlockAnimations& animations) {
        if (animations.in == renderBlock) animations.in = ecs::nullEntity;
        if (animations.loop == renderBlock) animations.loop = ecs::nullEntity;
        if (animations.out == renderBlock) animations.out = ecs::nullEntity;
      });
    }
  }
}

// Drops the block's connections to the render blocks it uses; a render
// block that no live block uses any more is destroyed.
void disconnectRenderBlocks(SceneEntitiesService& entities, Entity block) {
  for (const Entity renderBlock : DesignBlockUtils::collectRenderBlocks(block, entities)) {
    // An earlier disconnect (of the same render block listed twice) may
    // have destroyed it.
    if (!entities.registry.valid(renderBlock)) continue;
    if (!entities.registry.allOf<RenderBlockConnections>(renderBlock)) continue;
    DesignBlockUtils::updateRenderBlockConnection(block, renderBlock, entities, true);
  }
}

}  // namespace

namespace DesignBlockActions {

Entity createBlock(core::ServiceRegistry& services, const std::string& typeKey) {
  auto& entities = services.get<SceneEntitiesService>();
  const IDesignBlock& type = services.get<DesignBlocksRegistry>().get(typeKey);
  const core::EditorRole role = currentRole(services);
  const Entity entity = entities.registry.create();
  return type.initializeEntity(typeKey, services, role, entity, true);
}

bool destroyBlock(core::ServiceRegistry& services, Entity block) {
  auto& entities = services.get<SceneEntitiesService>();
  auto& reg = entities.registry;
  if (reg.allOf<scene::Parent>(block)) removeSceneReferences(entities, block);

  if (reg.allOf<DesignBlockTag>(block)) {
    const std::unordered_set<Entity> descendants = DesignBlockUtils::collectDescendants(entities, {block});
    for (const Entity descendant : descendants) {
      if (!reg.valid(descendant)) continue;
      // A render block made for a block of the subtree (not a generated one)
      // goes when its last user goes: another block may still use it.
      if (reg.allOf<RenderBlockTag>(descendant) && !reg.allOf<GeneratedDesignBlockTag>(descendant)) continue;
      // The render blocks that only the subtree uses go with it.
      disconnectRenderBlocks(entities, descendant);
      entities.destroyEntity(descendant);
    }
  }

  if (reg.allOf<RenderBlockTag>(block)) {
    if (const auto* connections = std::as_const(reg).tryGet<RenderBlockConnections>(block)) {
      // Copied: clearing a reference raises events.
      const std::vector<Entity> users(connections->connections.begin(), connections->connections.end());
      for (const Entity user : users) clearReference(reg, block, user);
    }
  }

  disconnectRenderBlocks(entities, block);
  entities.destroyEntity(block);
  return removeUnusedDocumentTypefaces(services);
}

}  // namespace DesignBlockActions

}  // namespace qor::designblocks
