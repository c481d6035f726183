// The ellipse, line, polygon, star and vector path shape block types: render
// blocks that write the outline of their owner (the block naming them in its
// DesignBlockShape) into the owner's CachedShapePath at the owner's size.
#pragma once

#include "engine/designblocks/blocks/shapes/shape_block.h"
#include "engine/model/designblocks/shape_props.h"

namespace qor::designblocks {

class EllipseShapeBlock : public ShapeBlock<EllipseShapeBlock, EllipseShape> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/shape/ellipse";
  void updateShapePath(core::ServiceRegistry& services, Entity entity, ShapePathRequest request) const override;
};

class LineShapeBlock : public ShapeBlock<LineShapeBlock, LineShape> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/shape/line";
  void updateShapePath(core::ServiceRegistry& services, Entity entity, ShapePathRequest request) const override;
  // Gives the block using this line its line look, keeping its size.
  void postDeserialize(core::ServiceRegistry& services, Entity entity) const override;
  // The design block using the line: the first live entry of its
  // RenderBlockConnections, else the last block whose DesignBlockShape names
  // it; null when there is none.
  static Entity findOwner(SceneEntitiesService& entities, Entity line);
};

class PolygonShapeBlock : public ShapeBlock<PolygonShapeBlock, PolygonShape> {
 public:
  std::optional<float> uniformCornerRadius(const ecs::Registry& registry, Entity entity) const override;
  void setUniformCornerRadius(ecs::Registry& registry, Entity entity, float radius, bool announce) const override;
  static constexpr const char* kTypeKey = "//velmar.qor/shape/polygon";
  void applyUniformScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity entity,
                         float factor) const override;
  void applyScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity entity,
                  float factor) const override;
  void updateShapePath(core::ServiceRegistry& services, Entity entity, ShapePathRequest request) const override;
};

class StarShapeBlock : public ShapeBlock<StarShapeBlock, StarShape> {
 public:
  std::optional<float> uniformCornerRadius(const ecs::Registry& registry, Entity entity) const override;
  void setUniformCornerRadius(ecs::Registry& registry, Entity entity, float radius, bool announce) const override;
  static constexpr const char* kTypeKey = "//velmar.qor/shape/star";
  void applyUniformScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity entity,
                         float factor) const override;
  void applyScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity entity,
                  float factor) const override;
  void updateShapePath(core::ServiceRegistry& services, Entity entity, ShapePathRequest request) const override;
};

class VectorPathBlock : public ShapeBlock<VectorPathBlock, VectorPath> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/shape/vector_path";
  void applyUniformScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity entity,
                         float factor) const override;
  void applyScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity entity,
                  float factor) const override;
  void updateShapePath(core::ServiceRegistry& services, Entity entity, ShapePathRequest request) const override;
  // Resolves a legacy asset reference in `path` through the local asset
  // sources while the block carries NeedsLegacyVectorPathAssetLookupTag.
  static void performLegacyAssetLookup(core::ServiceRegistry& services, Entity entity);
};

// Each type's source instantiates its template (shape_block_members.h).
extern template class ShapeBlock<EllipseShapeBlock, EllipseShape>;
extern template class ShapeBlock<LineShapeBlock, LineShape>;
extern template class ShapeBlock<PolygonShapeBlock, PolygonShape>;
extern template class ShapeBlock<StarShapeBlock, StarShape>;
extern template class ShapeBlock<VectorPathBlock, VectorPath>;

// Reads a vector path's keys as documents of every version wrote them.
void readVectorPathProps(cereal::JSONInputArchive& archive, VectorPath& props);
void writeVectorPathProps(cereal::JSONOutputArchive& archive, const VectorPath& props);

}  // namespace qor::designblocks
