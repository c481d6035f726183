// The members of ShapeBlock<TBlock, TProps>, for the sources of the shape
// types. Each type's source defines its setup record and then instantiates
// the template for the type:
//   template <> constexpr ShapeSetup<XShape> kShapeSetup<XShapeBlock>{...};
//   template class ShapeBlock<XShapeBlock, XShape>;
#pragma once

#include "engine/core/service_registry.h"
#include "engine/gfx/core/path.h"
#include "engine/designblocks/blocks/shapes/shape_block.h"
#include "engine/designblocks/base/props_form.h"
#include "engine/designblocks/blocks/shapes/shape_cutout_outlines.h"
#include "engine/designblocks/base/render_block_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

// The props read replace the block's as an update (or are added).
template <typename TBlock, typename TProps>
void ShapeBlock<TBlock, TProps>::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                             Entity entity) const {
  readPropsFormAsUpdate(services.get<SceneEntitiesService>(), entity, archive, kShapeSetup<TBlock>.read);
}

template <typename TBlock, typename TProps>
void ShapeBlock<TBlock, TProps>::addComponents(SceneEntitiesService& entities, Entity entity) const {
  renderblocks::addRenderBlockComponents<ShapeBlockTag>(entities, entity);
  if (kShapeSetup<TBlock>.addComponents != nullptr) kShapeSetup<TBlock>.addComponents(entities.registry, entity);
}

// Multiplies the corner radius of the shape's props by `factor` where the
// type asks for it; a shape without the props is left alone.
template <typename TBlock, typename TProps>
void scaleCornerRadius(SceneEntitiesService& entities, Entity entity, float factor) {
  if constexpr (kShapeSetup<TBlock>.scaleCornerRadius) {
    if (!entities.registry.allOf<TProps>(entity)) return;
    entities.registry.patch<TProps>(entity, [&](TProps& props) { props.cornerRadius *= factor; });
  }
}

template <typename TBlock, typename TProps>
void ShapeBlock<TBlock, TProps>::applyUniformScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities,
                                                   Entity entity, float factor) const {
  IDesignBlock::applyUniformScale(registry, entities, entity, factor);
  scaleCornerRadius<TBlock, TProps>(entities, entity, factor);
}

template <typename TBlock, typename TProps>
void ShapeBlock<TBlock, TProps>::applyScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities,
                                            Entity entity, float factor) const {
  IDesignBlock::applyScale(registry, entities, entity, factor);
  scaleCornerRadius<TBlock, TProps>(entities, entity, factor);
}

template <typename TBlock, typename TProps>
void ShapeBlock<TBlock, TProps>::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                                           Entity entity) const {
  writePropsForm(services.get<SceneEntitiesService>(), entity, archive, kShapeSetup<TBlock>.write);
}

template <typename TBlock, typename TProps>
bool ShapeBlock<TBlock, TProps>::outlineFromPathData() const {
  return kShapeSetup<TBlock>.outlineFromPathData;
}

template <typename TBlock, typename TProps>
void ShapeBlock<TBlock, TProps>::registerPropsReflection() const {
  if (kShapeSetup<TBlock>.reflectProps != nullptr) kShapeSetup<TBlock>.reflectProps();
}

template <typename TBlock, typename TProps>
std::optional<gfx::Path> ShapeBlock<TBlock, TProps>::cutoutOutline(core::ServiceRegistry& services, Entity entity,
                                                                   glm::vec2 size) const {
  if (kShapeSetup<TBlock>.cutoutOutline == nullptr) return std::nullopt;
  return withProps<TProps>(services.get<SceneEntitiesService>().registry, entity, [&](const TProps& props) {
    return kShapeSetup<TBlock>.cutoutOutline(props, size);
  });
}

// The document form of a shape whose props store nothing: its version.
template <typename TProps, int kVersion>
void writeShapeVersion(cereal::JSONOutputArchive& archive, const TProps& /*props*/) {
  types::jsonfields::writeVersion(archive, kVersion);
}

template <typename TProps>
void readShapeVersion(cereal::JSONInputArchive& archive, TProps& /*props*/) {
  types::jsonfields::readVersion(archive);
}

}  // namespace qor::designblocks
