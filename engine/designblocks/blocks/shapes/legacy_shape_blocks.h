// The legacy shape types of older documents: the five legacy shapes, which
// share the props of the shapes of the same names, and the legacy vector
// path. They are only read; after loading, the migrations below turn every
// such block into a graphic block with a shape render block. Writing one is
// a broken invariant.
#pragma once

#include <optional>

#include "engine/designblocks/base/design_block.h"
#include "engine/designblocks/blocks/shapes/ellipse_shape_block.h"
#include "engine/designblocks/blocks/shapes/polygon_shape_block.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"
#include "engine/designblocks/blocks/shapes/star_shape_block.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/line_shape_props.h"
#include "engine/model/designblocks/shape_props.h"

namespace qor::designblocks {

// Which keys a legacy shape's document versions carry.
struct LegacyShapeFormat {
  bool hasStroke = true;
  int exportableMax = 3;          // "exportable" from 2 to this
  int alwaysOnTopMax = 3;         // "alwaysOnTop" from 3 to this
  int strokeObjectMin = 6;        // "stroke" from this on
  int outlineKeysMax = 5;         // "outlineColor"/"outlineWidth" up to this
  int outlineEnabledMin = 5;      // "outlineEnabled" in this range
  int outlineEnabledMax = 5;
  int strokeEnabledDefaultMax = 4;  // stroke enabled without a key up to this
  int noFillMin = 8;              // no fill keys from this on
  int fillObjectVersion = 7;      // "fill" in this version
  int colorMax = 6;               // "color" up to this
  int colorEnabledMin = 5;        // "colorEnabled" in this range
  int colorEnabledMax = 6;
  bool readsInnerDiameter = false;
  const char* countKey = nullptr;  // "points" or "sides"
};

// The load-only base of the five legacy shape types.
class LegacyShapeBlockBase : public DesignBlockBase {
 public:
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  void update(core::ServiceRegistry&, Entity, DesignBlockContext&) const override {}
  bool updatesEveryFrame() const override { return false; }
  glm::vec2 measure(core::ServiceRegistry&, Entity, glm::vec2, layout::MeasureMode, layout::MeasureMode) const override {
    return {0.0f, 0.0f};
  }
  layout::DesignBlockFrameProposal adjustLayoutFrame(SceneEntitiesService&, Entity,
                                                     const layout::DesignBlockFrameProposal& proposal) const override {
    return proposal;
  }
  void postLayout(core::ServiceRegistry& services, Entity entity) const override;
  void draw(core::ServiceRegistry&, Entity, const DesignBlockDrawContext&) const override {}
  void createDefaultRenderBlocks(core::ServiceRegistry&, Entity, RenderBlockCreationContext&) const override {}
  void iterateResources(SceneEntitiesService&, Entity, const std::function<void(const std::string&)>&,
                        const std::function<void(std::string&)>&) const override {}
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
  void postDeserialize(core::ServiceRegistry& services, Entity entity) const override;

 protected:
  virtual LegacyShapeFormat format() const = 0;
  virtual void addTag(ecs::Registry& registry, Entity entity) const = 0;
};

// How a legacy shape gives a block its props component. The line and the
// ellipse only emplace a default component (copying when the source has one
// and the target none, emplacing when missing); the rectangle, star and
// polygon copy the source's values over the target's and reset the component
// to its defaults when emplacing.
enum class LegacyPropsPolicy { DefaultWhenMissing, CopyValues };

// The members that the five legacy shape types differ in only by type: the
// block class (for its type name), its props component, its tag and its
// props policy (and, through the class, its document format). Defined and
// instantiated once, in legacy_shape_blocks.cpp.
template <typename TBlock, typename TProps, typename TTag, LegacyPropsPolicy kPolicy>
class LegacyShapeBlock : public LegacyShapeBlockBase {
 public:
  LegacyShapeBlock();
  void copyProps(Entity source, Entity target, SceneEntitiesService& entities) const override;
  void emplaceProps(SceneEntitiesService& entities, Entity entity) const override;
  reflection::MetaType getPropsMetaType() const override;
  // The outline of the shape's props, as the shape of the same props gives.
  std::optional<gfx::Path> cutoutOutline(core::ServiceRegistry& services, Entity entity,
                                         glm::vec2 size) const override;

 protected:
  // The type's kLegacyShapeFormat.
  LegacyShapeFormat format() const override;
  void addTag(ecs::Registry& registry, Entity entity) const override;
};

// The document format of the legacy shape type TBlock, defined with the
// template's members.
template <typename TBlock>
extern const LegacyShapeFormat kLegacyShapeFormat;

class LegacyRectShapeBlock;
class LegacyEllipseShapeBlock;
class LegacyLineShapeBlock;
class LegacyStarShapeBlock;
class LegacyPolygonShapeBlock;

extern template class LegacyShapeBlock<LegacyRectShapeBlock, RectShape, LegacyRectShapeBlockTag,
                                       LegacyPropsPolicy::CopyValues>;
extern template class LegacyShapeBlock<LegacyEllipseShapeBlock, EllipseShape, LegacyEllipseShapeBlockTag,
                                       LegacyPropsPolicy::DefaultWhenMissing>;
extern template class LegacyShapeBlock<LegacyLineShapeBlock, LineShape, LegacyLineShapeBlockTag,
                                       LegacyPropsPolicy::DefaultWhenMissing>;
extern template class LegacyShapeBlock<LegacyStarShapeBlock, StarShape, LegacyStarShapeBlockTag,
                                       LegacyPropsPolicy::CopyValues>;
extern template class LegacyShapeBlock<LegacyPolygonShapeBlock, PolygonShape, LegacyPolygonShapeBlockTag,
                                       LegacyPropsPolicy::CopyValues>;

class LegacyRectShapeBlock final : public LegacyShapeBlock<LegacyRectShapeBlock, RectShape, LegacyRectShapeBlockTag,
                                                           LegacyPropsPolicy::CopyValues> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/shapes/rect";
};

class LegacyEllipseShapeBlock final
    : public LegacyShapeBlock<LegacyEllipseShapeBlock, EllipseShape, LegacyEllipseShapeBlockTag,
                              LegacyPropsPolicy::DefaultWhenMissing> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/shapes/ellipse";
};

class LegacyLineShapeBlock final : public LegacyShapeBlock<LegacyLineShapeBlock, LineShape, LegacyLineShapeBlockTag,
                                                           LegacyPropsPolicy::DefaultWhenMissing> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/shapes/line";
};

class LegacyStarShapeBlock final : public LegacyShapeBlock<LegacyStarShapeBlock, StarShape, LegacyStarShapeBlockTag,
                                                           LegacyPropsPolicy::CopyValues> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/shapes/star";
};

class LegacyPolygonShapeBlock final
    : public LegacyShapeBlock<LegacyPolygonShapeBlock, PolygonShape, LegacyPolygonShapeBlockTag,
                              LegacyPropsPolicy::CopyValues> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/shapes/polygon";
};

class LegacyVectorPathBlock final : public DesignBlock<LegacyVectorPathBlock, VectorPath> {
 public:
  static constexpr const char* kTypeKey = "//velmar.qor/vector_path";
  void addComponents(SceneEntitiesService& entities, Entity entity) const override;
  std::optional<gfx::Path> cutoutOutline(core::ServiceRegistry& services, Entity entity,
                                         glm::vec2 size) const override;
  void serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive, Entity entity) const override;
  void deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive, Entity entity) const override;
  void postDeserialize(core::ServiceRegistry& services, Entity entity) const override;
};

// The conversions of the shapes and the vector paths, which the scene loader
// runs after those of the images and stickers (legacy_blocks.h), in this
// order.
void migrateLegacyShapeBlocks(core::ServiceRegistry& services, SceneEntitiesService& entities);
void migrateLegacyVectorPathBlocks(core::ServiceRegistry& services, SceneEntitiesService& entities);

}  // namespace qor::designblocks
