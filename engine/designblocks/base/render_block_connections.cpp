/*
 * Maintains the set of design blocks stored on each render block: the creation context inserts the
 * owner, and updateRenderBlockConnection erases a user and can destroy the render block with its
 * last live one.
 */
#include "engine/designblocks/base/render_block_connections.h"

#include <algorithm>
#include <string>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/generator_links.h"
#include "engine/model/designblocks/render_blocks.h"

namespace qor::designblocks::DesignBlockUtils {

void updateRenderBlockConnection(Entity designBlock, Entity renderBlock, SceneEntitiesService& entities,
                                 bool destroyIfUnconnected) {
  auto& reg = entities.registry;
  bool anyAlive = false;
  reg.patch<RenderBlockConnections>(renderBlock, [&](RenderBlockConnections& connections) {
    connections.connections.erase(designBlock);
    // Entities that are no longer valid may linger in the set and do not count: with {A, B} and B
    // already destroyed, removing A leaves no live connection.
    anyAlive = std::any_of(connections.connections.begin(), connections.connections.end(),
                           [&reg](Entity e) { return reg.valid(e); });
  });
  // Runs after the patch has returned, when its reference to the component is no longer in use.
  if (destroyIfUnconnected && !anyAlive) entities.destroyEntity(renderBlock);
}

RenderBlockCreationContext createContextForRenderBlockCreation(core::ServiceRegistry& services, Entity block) {
  auto& entities = services.get<SceneEntitiesService>();
  const core::EditorRole role = entities.registry.get<core::EditorRole>(block);
  auto& types = services.get<DesignBlocksRegistry>();
  RenderBlockCreationContext context;
  // The role is copied, so a later role change on the block does not reach what this context
  // creates. The services are held by reference and must outlive the context.
  context.generateRenderBlock = [role, &types, &services, &entities](const std::string& typeKey,
                                                                     Entity owner) -> Entity {
    const IDesignBlock& type = types.get(typeKey);
    const Entity created = type.createEntity(typeKey, services, role);
    linkToGenerator(entities.registry, created, owner);
    // Keeps connections the type's createEntity may have added, and guarantees the component for
    // the patch that follows.
    entities.registry.getOrEmplace<RenderBlockConnections>(created);
    entities.registry.patch<RenderBlockConnections>(
        created, [owner](RenderBlockConnections& connections) { connections.connections.insert(owner); });
    return created;
  };
  return context;
}

}  // namespace qor::designblocks::DesignBlockUtils
