/*
 * Reads the legacy shape blocks of old documents and converts them into graphic blocks that own a
 * separate shape block. Deserializing uses the format record of the concrete type to decide which
 * keys a document version carries, and leaves the values in ordinary components on the block. The
 * tag set by addComponents marks the block's shape kind. migrateLegacyShapeBlocks later finds
 * blocks by that tag, retypes them and moves their shape props to the new shape block.
 */
#include <cmath>
#include <limits>

#include <cereal/archives/json.hpp>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/blocks/legacy/legacy_asset_lookup.h"
#include "engine/designblocks/blocks/legacy/legacy_blocks.h"
#include "engine/designblocks/blocks/legacy/legacy_migration_common.h"
#include "engine/designblocks/blocks/shapes/ellipse_shape_block.h"
#include "engine/designblocks/blocks/shapes/legacy_shape_blocks.h"
#include "engine/designblocks/blocks/shapes/polygon_shape_block.h"
#include "engine/designblocks/blocks/shapes/rect_shape_block.h"
#include "engine/designblocks/blocks/shapes/shape_vertex_count.h"
#include "engine/designblocks/blocks/shapes/star_shape_block.h"
#include "engine/model/designblocks/graphic_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/line_shape_props.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/appearance.h"
#include "engine/types/gradient.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"
#include "engine/utils/abort.h"

namespace qor::designblocks {

namespace {

// Enabled opaque black, the starting value for versions that still carry fill keys; the keys read
// afterwards overwrite parts of it.
types::Fill defaultLegacyFill() {
  types::Fill fill;
  fill.enabled = true;
  fill.value.type = types::FillValue::FillType::Color;
  fill.value.data = types::makeSRGBColor(0.0f, 0.0f, 0.0f, 1.0f);
  return fill;
}

// A count stored as a number with a fraction in old documents.
std::int32_t truncatedCount(float value) {
  // The fraction is dropped towards zero, so 5.9 becomes 5. The value is limited to one billion
  // either way before the cast, because converting a double outside the integer's range is
  // undefined; clampShapeVertexCount then applies the shape's own limits.
  const double truncated = std::trunc(static_cast<double>(value));
  return clampShapeVertexCount(static_cast<std::int64_t>(std::clamp(truncated, -1e9, 1e9)));
}

}  // namespace

void LegacyShapeBlockBase::addComponents(SceneEntitiesService& entities, Entity entity) const {
  auto& registry = entities.registry;
  registry.emplaceOrReplace<DesignBlockKind>(entity, DesignBlockKind{"shape"});
  // A Fill that is already present is kept, whereas the components set with emplaceOrReplace lose
  // their earlier values.
  registry.getOrEmplace<Fill>(entity);
  registry.emplaceOrReplace<types::Opacity>(entity, types::Opacity{1.0f});
  registry.emplaceOrReplace<types::DropShadow>(entity);
  registry.emplaceOrReplace<DesignBlockEffectsStack>(entity);
  registry.emplaceOrReplace<Blur>(entity, Blur{true, ecs::nullEntity});
  registry.emplaceOrReplace<PlaceholderControls>(entity);
  // The tag comes from the concrete type and is what the migration searches for; without it the
  // block would not be converted.
  addTag(registry, entity);
  registry.emplaceOrReplace<TimeOffset>(entity, TimeOffset{0.0});
  registry.emplaceOrReplace<Duration>(entity, Duration{std::numeric_limits<double>::infinity()});
}

void LegacyShapeBlockBase::postLayout(core::ServiceRegistry& services, Entity entity) const {
  detail::defaultPostLayout(services, entity);
}

void LegacyShapeBlockBase::serialize(core::ServiceRegistry& /*services*/, cereal::JSONOutputArchive& /*archive*/,
                                     Entity /*entity*/) const {
  utils::abortWithMessage("Legacy blocks should not be serialized any more!");
}

void LegacyShapeBlockBase::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                       Entity entity) const {
  using namespace types::jsonfields;
  auto& registry = services.get<SceneEntitiesService>().registry;
  const LegacyShapeFormat f = format();
  // The version decides which of the reads below take place, so it has to be known before them.
  const int v = readVersion(archive);

  // Everything is read first and stored at the end, so that a document that
  // fails leaves the block as it was.
  const float opacity = readFloat(archive, "opacity");
  std::optional<float> innerDiameter;
  if (f.readsInnerDiameter) innerDiameter = readFloat(archive, "innerDiameter");
  std::optional<std::int32_t> count;
  if (f.countKey != nullptr) {
    // Up to version 3 the count is a number that may have a fraction, and from version 4 on an
    // integer. Both ways end in the same vertex count limits.
    count = v <= 3 ? truncatedCount(readFloat(archive, f.countKey)) : clampShapeVertexCount(readInt64(archive, f.countKey));
  }
  CommonDesignBlockProps common =
      registry.allOf<CommonDesignBlockProps>(entity) ? registry.get<CommonDesignBlockProps>(entity) : CommonDesignBlockProps{};
  // With the default limits of 3, version 2 reads only "exportable", version 3 reads both keys and
  // version 4 reads neither. When neither is read, the component is not stored at all, and a flag
  // without a key keeps the value the block already had.
  const bool readsCommon = (v >= 2 && v <= f.exportableMax) || (v >= 3 && v <= f.alwaysOnTopMax);
  if (v >= 2 && v <= f.exportableMax) common.exportable = readBool(archive, "exportable");
  if (v >= 3 && v <= f.alwaysOnTopMax) common.alwaysOnTop = readBool(archive, "alwaysOnTop");

  std::optional<types::Stroke> stroke;
  if (f.hasStroke) {
    // Starts from the block's present stroke, so that fields for which this version has no key
    // keep their values.
    stroke = registry.allOf<types::Stroke>(entity) ? registry.get<types::Stroke>(entity) : types::Stroke{};
    // With the default limits, version 4 takes colour and width from the outline keys and is
    // enabled without a key, version 5 also reads "outlineEnabled", and version 6 reads just the
    // "stroke" object.
    if (v >= f.strokeObjectMin) readObject(archive, "stroke", *stroke);
    if (v <= f.outlineKeysMax) {
      readObject(archive, "outlineColor", stroke->color);
      stroke->width = readFloat(archive, "outlineWidth");
      stroke->position = types::StrokePosition::Outer;
    }
    if (v >= f.outlineEnabledMin && v <= f.outlineEnabledMax) stroke->enabled = readBool(archive, "outlineEnabled");
    if (v <= f.strokeEnabledDefaultMax) stroke->enabled = true;
  }

  std::optional<types::Fill> fill;
  // From noFillMin on, the optional stays empty and the block's fill is not touched. For the
  // rectangle, version 7 reads the "fill" object and versions up to 6 read "color".
  if (v < f.noFillMin) {
    fill = defaultLegacyFill();
    if (v == f.fillObjectVersion) readObject(archive, "fill", *fill);
    if (v <= f.colorMax) {
      types::Color color;
      readObject(archive, "color", color);
      fill->enabled = true;
      fill->value.type = types::FillValue::FillType::Color;
      fill->value.data = color;
    }
    // Must follow the colour step, which switches the fill on; here the document's own flag
    // replaces that. A rectangle of version 4 has no such flag and stays enabled.
    if (v >= f.colorEnabledMin && v <= f.colorEnabledMax) fill->enabled = readBool(archive, "colorEnabled");
  }

  registry.emplaceOrReplace<types::Opacity>(entity, types::Opacity{opacity});
  if (innerDiameter || count) {
    // Only the star format reads an inner diameter, and it also names a count key, so both
    // optionals hold a value in this branch. The other format with a count key is the polygon's,
    // which needs the count alone.
    if (f.readsInnerDiameter) {
      registry.getOrEmplace<StarShape>(entity);
      registry.patch<StarShape>(entity, [&](StarShape& star) {
        star.innerDiameter = *innerDiameter;
        star.points = *count;
      });
    } else {
      registry.getOrEmplace<PolygonShape>(entity);
      registry.patch<PolygonShape>(entity, [&](PolygonShape& polygon) { polygon.sides = *count; });
    }
  }
  if (readsCommon) registry.emplaceOrReplace<CommonDesignBlockProps>(entity, common);
  if (stroke) registry.emplaceOrReplace<types::Stroke>(entity, *stroke);
  if (fill) registry.emplaceOrReplace<types::Fill>(entity, *fill);
}

void LegacyShapeBlockBase::postDeserialize(core::ServiceRegistry& services, Entity entity) const {
  migrateLegacyFillValue(services, entity);
}

namespace {

// One row of the migration table. The function pointers hide the tag and props types, so a single
// loop can handle all the shape kinds.
struct ShapeKind {
  void (*collect)(ecs::Registry& registry, std::vector<Entity>& out);
  void (*removeTag)(ecs::Registry& registry, Entity entity);
  const char* shapeKey;
  // Moves the props component from the block to the new shape block.
  void (*moveProps)(ecs::Registry& registry, Entity block, Entity shape);
  bool isLine;
};

template <typename Tag>
void collectTagged(ecs::Registry& registry, std::vector<Entity>& out) {
  // The caller reuses one vector for all kinds, so the previous kind's blocks must be dropped
  // first. Entities are copied out because the caller removes the tag while it loops, which would
  // change the storage being walked.
  out.clear();
  // A storage walks from the most recently added entity to the first.
  if (auto* storage = registry.findStorage<Tag>()) {
    for (const Entity e : *storage) out.push_back(e);
  }
}

template <typename Tag>
void removeTagged(ecs::Registry& registry, Entity entity) {
  registry.remove<Tag>(entity);
}

template <typename Props>
void moveProps(ecs::Registry& registry, Entity block, Entity shape) {
  // These props carry nothing over: the shape keeps its component or gets a default one, and the
  // block's component is removed below.
  if constexpr (std::is_empty_v<Props> || std::is_same_v<Props, EllipseShape> || std::is_same_v<Props, LineShape>) {
    registry.getOrEmplace<Props>(shape);
  } else {
    const auto* props = std::as_const(registry).tryGet<Props>(block);
    // A block without the component leaves the new shape with the props it was created with.
    if (props == nullptr) return;
    // Block and shape use the same component type, so the value is copied first and the write does
    // not depend on the pointer staying valid during the insertion.
    Props copy = *props;
    registry.emplaceOrReplace<Props>(shape, std::move(copy));
  }
  registry.remove<Props>(block);
}

// Each row pairs a tag with the key of the shape block to create and the mover for its props, and
// the three must name the same shape. The keys are those of the current types under "shape/", not
// the legacy ones under "shapes/".
const ShapeKind kShapeKinds[] = {
    {collectTagged<LegacyRectShapeBlockTag>, removeTagged<LegacyRectShapeBlockTag>, "//velmar.qor/shape/rect",
     moveProps<RectShape>, false},
    {collectTagged<LegacyEllipseShapeBlockTag>, removeTagged<LegacyEllipseShapeBlockTag>,
     "//velmar.qor/shape/ellipse", moveProps<EllipseShape>, false},
    {collectTagged<LegacyLineShapeBlockTag>, removeTagged<LegacyLineShapeBlockTag>, "//velmar.qor/shape/line",
     moveProps<LineShape>, true},
    {collectTagged<LegacyStarShapeBlockTag>, removeTagged<LegacyStarShapeBlockTag>, "//velmar.qor/shape/star",
     moveProps<StarShape>, false},
    {collectTagged<LegacyPolygonShapeBlockTag>, removeTagged<LegacyPolygonShapeBlockTag>,
     "//velmar.qor/shape/polygon", moveProps<PolygonShape>, false},
};

}  // namespace

void migrateLegacyShapeBlocks(core::ServiceRegistry& services, SceneEntitiesService& entities) {
  auto& registry = entities.registry;
  // A missing graphic type is a broken invariant ("Key not found!").
  services.get<DesignBlocksRegistry>().get(kGraphicTypeKey);
  std::vector<Entity> blocks;
  for (const auto& kind : kShapeKinds) {
    kind.collect(registry, blocks);
    for (const Entity block : blocks) {
      // Once the tag is gone, a second run of the migration no longer finds this block.
      kind.removeTag(registry, block);
      retypeAsGraphic(services, entities, block);
      const Entity shape = DesignBlockActions::createBlock(services, kind.shapeKey);
      // The shape is attached before its props move, except for the line, which is set as the
      // block's shape only after moveProps has run.
      if (!kind.isLine) attachShape(registry, block, shape);
      kind.moveProps(registry, block, shape);
      if (kind.isLine) DesignBlockActions::setShape(entities, block, shape, true);
    }
  }
}

}  // namespace qor::designblocks
