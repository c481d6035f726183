/*
 * Turns a block's text path or shape outline into VectorEditPathData and puts the edited data back
 * into the block. ensureVectorEditPathData builds the component, and writeBackVectorPath chooses
 * by its kind between the text and the shape route. Both routes store the path as SVG text; when
 * its bounds have moved or changed size, they shift the path back to the origin, rebase the data
 * by the same offset and then refit the frame. Path, data and frame have to change together, or
 * the outline would jump on the block. A shape that is not yet a vector path is replaced before
 * its first edit is stored.
 */
#include "engine/editor/vector/vector_path_write_back.h"

#include <cmath>
#include <optional>

#include <glm/mat3x3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/editor/vector/vector_path_data.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/svg/path.h"
#include "engine/gfx/svg/path_text.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/designblocks/shape_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/vector_edit_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::editor {

namespace {

namespace db = designblocks;
using ecs::Entity;

// Positions and sizes closer than this count as equal, so that small float differences do not
// cause a rescale or a refit of the frame.
constexpr float kSame = 0.001f;

// Writes `shape` only when it returns true. The reference is checked for validity because the
// component can still name an entity that has since been destroyed.
bool liveShapeOf(const ecs::Registry& reg, Entity block, Entity& shape) {
  const auto* ref = reg.tryGet<db::DesignBlockShape>(block);
  if (ref == nullptr || !reg.valid(ref->value)) return false;
  shape = ref->value;
  return true;
}

bool hasTextOnPath(const ecs::Registry& reg, Entity block) {
  const auto* text = reg.tryGet<db::Text>(block);
  return text != nullptr && text->baselinePath.has_value();
}

glm::vec2 blockFrameSize(const ecs::Registry& reg, Entity block) {
  const auto* frame = reg.tryGet<db::DesignBlockFrame>(block);
  return frame != nullptr ? glm::vec2(frame->dimensions.x, frame->dimensions.y) : glm::vec2(0.0f);
}

// Takes the path by value, so the caller's path stays where it is. glm stores matrices by column,
// so the third column holds the translation.
gfx::Path translatedPath(gfx::Path path, float dx, float dy) {
  glm::mat3 m(1.0f);
  m[2] = glm::vec3(dx, dy, 1.0f);
  path.transform(m);
  return path;
}

// The corner radius that a converted path carries as its cornerRadius, as
// the shape's type tells it: none for shapes without corner radii and for
// rects with differing corners, whose rounding stays in the outline.
std::optional<float> uniformRadius(core::ServiceRegistry& services, entities::SceneEntitiesService& scene,
                                   Entity shape) {
  // A shape without a type component has no entry to ask in the block registry, so it counts as
  // having no uniform radius.
  if (!scene.registry.allOf<db::DesignBlockType>(shape)) return std::nullopt;
  return services.get<db::DesignBlocksRegistry>().getOf(scene, shape).uniformCornerRadius(scene.registry, shape);
}

// Sets the uniform radius of a shape that has corner radii; `announce`
// publishes the update of the shape's component.
void setUniformRadius(core::ServiceRegistry& services, entities::SceneEntitiesService& scene, Entity shape, float r,
                      bool announce) {
  if (!scene.registry.allOf<db::DesignBlockType>(shape)) return;
  services.get<db::DesignBlocksRegistry>().getOf(scene, shape).setUniformCornerRadius(scene.registry, shape, r,
                                                                                      announce);
}

gfx::Path shapeOutline(core::ServiceRegistry& services, entities::SceneEntitiesService& scene, Entity block,
                       Entity shape) {
  const auto* frame = scene.registry.tryGet<db::DesignBlockFrame>(block);
  // The outline goes into a cache local to this call. A block without a frame is measured with a
  // default one, and a shape that yields no path gives an empty path, which callers test for.
  db::CachedShapePath cache;
  services.get<db::DesignBlocksRegistry>().getOf(scene, shape).updateShapePath(
      services, shape, db::ShapePathRequest{frame != nullptr ? *frame : db::DesignBlockFrame{}, cache});
  return cache.path ? *cache.path : gfx::Path{};
}

// The shape's outline for the frame without its uniform corner radius, the
// shape left as it was.
gfx::Path outlineWithoutRadius(core::ServiceRegistry& services, entities::SceneEntitiesService& scene, Entity block,
                               Entity shape) {
  const std::optional<float> r = uniformRadius(services, scene, shape);
  // The radius is set to zero just for the measurement and put back below, both times without
  // announcing it, so that building the data publishes no update of the shape. The radius must be
  // off because it is kept apart from the outline and would otherwise be rounded into the nodes.
  if (r) setUniformRadius(services, scene, shape, 0.0f, false);
  gfx::Path outline = shapeOutline(services, scene, block, shape);
  if (r) setUniformRadius(services, scene, shape, *r, false);
  return outline;
}

void storeVectorPathData(ecs::Registry& reg, Entity block, VectorEditPathData data) {
  reg.emplaceOrReplace<VectorEditPathData>(block, std::move(data));
}

// Requires a text whose baselinePath is set, since it is dereferenced unchecked;
// ensureVectorEditPathData tests this first. A path that cannot be parsed or has empty bounds
// gives false and leaves the block as it was.
bool enterTextPath(entities::SceneEntitiesService& scene, Entity block) {
  auto parsed = gfx::parseSvgPathData(*scene.registry.get<db::Text>(block).baselinePath);
  if (!parsed.hasValue()) return false;
  const gfx::Rect b = parsed->bounds();
  if (b.isEmpty()) return false;
  gfx::Path path = *parsed;
  // A path with bounds starting at (30, 10) is moved by (-30, -10), and the text is updated as
  // well, so that the stored path and the data built from it share one origin. The frame is not
  // moved here.
  if (std::abs(b.left) >= kSame || std::abs(b.top) >= kSame) {
    path = translatedPath(path, -b.left, -b.top);
    setTextOnPathText(scene, block, gfx::toSvgPathText(path));
  }
  VectorEditPathData data = vectorPathDataFromPath(path, b.width(), b.height());
  // This kind is what sends later write-backs down the text route.
  data.kind = 1;
  for (auto& contour : data.contours) {
    for (auto& node : contour.nodes) {
      // Nodes with both control points start out fully mirrored, whatever mode the conversion from
      // the path gave them. This sets the mode alone; the offsets change when the points are next
      // coupled.
      if (node.hasInControl && node.hasOutControl) node.mirrorMode = VectorHandleMirrorMode::AngleAndLength;
    }
  }
  storeVectorPathData(scene.registry, block, std::move(data));
  return true;
}

// Fits an existing vector path to the block's frame.
void fitVectorPathToFrame(ecs::Registry& reg, Entity block, Entity shape) {
  const auto& vp = reg.get<db::VectorPath>(shape);
  const glm::vec2 frame = blockFrameSize(reg, block);
  // A size of zero on either side would make the scale below infinite or zero, so such a path is
  // left unscaled.
  if (vp.width <= 0.0f || vp.height <= 0.0f || frame.x <= 0.0f || frame.y <= 0.0f) return;
  if (std::abs(vp.width - frame.x) < kSame && std::abs(vp.height - frame.y) < kSame) return;
  auto parsed = gfx::parseSvgPathData(vp.path);
  if (!parsed.hasValue() || parsed->isEmpty()) return;
  glm::mat3 scale(1.0f);
  // The scale is about the origin, where the path's bounds are kept. A path of 100 x 50 in a frame
  // of 200 x 50 is stretched by 2 in x and 1 in y, and afterwards its size equals the frame's.
  scale[0][0] = frame.x / vp.width;
  scale[1][1] = frame.y / vp.height;
  parsed->transform(scale);
  const std::string text = gfx::toSvgPathText(*parsed);
  reg.patch<db::VectorPath>(shape, [&](db::VectorPath& p) {
    p.path = text;
    p.width = frame.x;
    p.height = frame.y;
  });
}

// Resizes and moves the frame so that the outline, whose bounds moved by
// (left, top) and now measure `size` in path units of the old path size,
// keeps its place.
void fitFrame(core::ServiceRegistry& services, entities::SceneEntitiesService& scene, Entity block, glm::vec2 offset,
              glm::vec2 size, glm::vec2 oldPathSize) {
  auto& reg = scene.registry;
  const glm::vec2 frame = blockFrameSize(reg, block);
  // Frame units per path unit. With a frame 200 wide, an old path 100 wide and new bounds from 10
  // to 130, the scale is 2, the new frame is 240 wide and it moves by 20. An old size of zero
  // falls back to a scale of 1.
  const float sx = oldPathSize.x > 0.0f ? frame.x / oldPathSize.x : 1.0f;
  const float sy = oldPathSize.y > 0.0f ? frame.y / oldPathSize.y : 1.0f;
  const glm::vec2 newFrame{size.x * sx, size.y * sy};
  const auto* local = reg.tryGet<scene::LocalToParent>(block);
  // The offset is in the block's own axes and moveBy needs it in the parent's. The fourth
  // component is 0, so the block's rotation and scale apply but its translation does not.
  const glm::vec4 move = (local != nullptr ? local->value : glm::mat4(1.0f)) *
                         glm::vec4(offset.x * sx, offset.y * sy, 0.0f, 0.0f);
  // The crop is adjusted with both the old and the new size before the setters below change the
  // frame.
  db::DesignBlockUtils::adjustCropToFrameResize(services, scene, block, frame.x, frame.y, newFrame.x, newFrame.y);
  layout::setWidth(scene, block, newFrame.x);
  layout::setHeight(scene, block, newFrame.y);
  layout::moveBy(scene, block, {move.x, move.y}, false);
}

// Moves the anchors of the block's data by -offset and sets its size.
void rebaseData(ecs::Registry& reg, Entity block, glm::vec2 offset, glm::vec2 size) {
  if (!reg.allOf<VectorEditPathData>(block)) return;
  reg.patch<VectorEditPathData>(block, [&](VectorEditPathData& data) {
    data.width = size.x;
    data.height = size.y;
    for (auto& contour : data.contours) {
      // Moving the anchors is enough: control points are stored as offsets from them and so move
      // along.
      for (auto& node : contour.nodes) node.anchor -= offset;
    }
  });
}

// The written path replaces any external path reference of the text.
void storeTextPath(ecs::Registry& reg, Entity block, const std::string& text) {
  reg.patch<db::Text>(block, [&](db::Text& t) {
    t.baselinePath = text;
    t.pathExternalRef.clear();
  });
}

void writeBackTextPath(core::ServiceRegistry& services, entities::SceneEntitiesService& scene, Entity block,
                       const VectorEditPathData& data) {
  gfx::Path path;
  const std::string text = vectorPathDataToPath(data, path);
  const gfx::Rect b = path.bounds();
  // Taken before rebaseData overwrites the size, because fitFrame needs the size the frame was
  // fitted to until now.
  const glm::vec2 oldSize{data.width, data.height};
  // With empty bounds there is nothing to fit a frame around, and with unchanged bounds nothing to
  // fit, so in both cases the text alone is stored.
  if (b.isEmpty() || (std::abs(b.left) < kSame && std::abs(b.top) < kSame && std::abs(b.width() - oldSize.x) < kSame &&
                      std::abs(b.height() - oldSize.y) < kSame)) {
    storeTextPath(scene.registry, block, text);
    return;
  }
  storeTextPath(scene.registry, block, gfx::toSvgPathText(translatedPath(path, -b.left, -b.top)));
  rebaseData(scene.registry, block, {b.left, b.top}, {b.width(), b.height()});
  fitFrame(services, scene, block, {b.left, b.top}, {b.width(), b.height()}, oldSize);
}

void writeBackShapePath(core::ServiceRegistry& services, entities::SceneEntitiesService& scene, Entity block) {
  auto& reg = scene.registry;
  // The conversion can replace both the shape and the data component, so both are looked up after
  // it. For a shape that is a vector path already it just fits the path to the frame.
  convertShapeToVectorPath(services, scene, block);
  const auto* data = reg.tryGet<VectorEditPathData>(block);
  Entity shape = ecs::nullEntity;
  if (data == nullptr || !liveShapeOf(reg, block, shape) || !reg.allOf<db::VectorPath>(shape)) return;
  gfx::Path path;
  const std::string text = vectorPathDataToPath(*data, path);
  // Stored before the bounds are examined, so that the edit is kept even when the early returns
  // below leave the size and the frame alone.
  reg.patch<db::VectorPath>(shape, [&](db::VectorPath& p) { p.path = text; });
  const gfx::Rect b = path.bounds();
  if (path.isEmpty() || b.isEmpty()) return;
  const auto& vp = reg.get<db::VectorPath>(shape);
  // A copy, since the patch below overwrites the width and height of the component that `vp`
  // refers to.
  const glm::vec2 oldSize{vp.width, vp.height};
  if (std::abs(b.left) < kSame && std::abs(b.top) < kSame && std::abs(b.width() - oldSize.x) < kSame &&
      std::abs(b.height() - oldSize.y) < kSame) {
    return;
  }
  const std::string moved = gfx::toSvgPathText(translatedPath(path, -b.left, -b.top));
  reg.patch<db::VectorPath>(shape, [&](db::VectorPath& p) {
    p.path = moved;
    p.width = b.width();
    p.height = b.height();
  });
  rebaseData(reg, block, {b.left, b.top}, {b.width(), b.height()});
  fitFrame(services, scene, block, {b.left, b.top}, {b.width(), b.height()}, oldSize);
}

// Replaces a shape that is not a vector path by one holding `data`'s path
// (the outline's when the block has no data of that shape yet).
void replaceShapeByVectorPath(core::ServiceRegistry& services, entities::SceneEntitiesService& scene, Entity block,
                              Entity shape) {
  auto& reg = scene.registry;
  const std::optional<float> r = uniformRadius(services, scene, shape);
  // The radius is taken off before the outline is built and handed to the new shape as its
  // cornerRadius. Left on, it would be both in the nodes and in the property and round the corners
  // twice.
  if (r) setUniformRadius(services, scene, shape, 0.0f, true);
  const gfx::Path outline = shapeOutline(services, scene, block, shape);
  if (outline.isEmpty()) {
    // The replacement is given up here, so the old shape has to get back the radius it lost above.
    if (r) setUniformRadius(services, scene, shape, *r, true);
    return;
  }
  const glm::vec2 frame = blockFrameSize(reg, block);
  VectorEditPathData original = vectorPathDataFromPath(outline, frame.x, frame.y);
  gfx::Path scratch;
  const auto* current = reg.tryGet<VectorEditPathData>(block);
  // Data built from this very shape may already hold the user's edit and wins over the outline.
  // Data that names another shape does not describe this one and is dropped for the outline.
  VectorEditPathData data = current != nullptr && current->shape == shape ? *current : std::move(original);
  const std::string text = vectorPathDataToPath(data, scratch);
  const Entity vectorShape = db::DesignBlockActions::createBlock(services, "//velmar.qor/shape/vector_path");
  reg.patch<db::VectorPath>(vectorShape, [&](db::VectorPath& p) {
    p.path = text;
    // The outline was generated for this frame, so path units and frame units are the same at this
    // point.
    p.width = frame.x;
    p.height = frame.y;
    p.cornerRadius = r.value_or(0.0f);
  });
  db::DesignBlockActions::setShape(scene, block, vectorShape, false);
  // The data must name the new shape, otherwise it would no longer match the block's shape.
  data.shape = vectorShape;
  storeVectorPathData(reg, block, std::move(data));
}

}  // namespace

bool ensureVectorEditPathData(core::ServiceRegistry& services, entities::SceneEntitiesService& scene, Entity block) {
  auto& reg = scene.registry;
  if (block == ecs::nullEntity || !reg.valid(block)) return false;
  if (reg.allOf<VectorEditPathData>(block)) return true;
  // A text never falls through to the shape branches: one without a path to run along has nothing
  // to edit.
  if (reg.allOf<db::Text>(block)) return hasTextOnPath(reg, block) && enterTextPath(scene, block);
  Entity shape = ecs::nullEntity;
  if (!liveShapeOf(reg, block, shape)) return false;
  if (const auto* vp = reg.tryGet<db::VectorPath>(shape)) {
    // The fit comes before the conversion so that the data is built from the path and size that it
    // leaves.
    fitVectorPathToFrame(reg, block, shape);
    VectorEditPathData data = vectorPathDataFromPathText(vp->path, vp->width, vp->height);
    data.shape = shape;
    storeVectorPathData(reg, block, std::move(data));
    return true;
  }
  // Nothing to edit before the frame has a size.
  const glm::vec2 frame = blockFrameSize(reg, block);
  // Both sides must lack a size for this to fail, so a flat frame such as 100 x 0 still goes on to
  // the outline test.
  if (frame.x <= 0.0f && frame.y <= 0.0f) return false;
  const gfx::Path outline = outlineWithoutRadius(services, scene, block, shape);
  if (outline.isEmpty()) return false;
  VectorEditPathData data = vectorPathDataFromPath(outline, frame.x, frame.y);
  data.shape = shape;
  storeVectorPathData(reg, block, std::move(data));
  return true;
}

void convertShapeToVectorPath(core::ServiceRegistry& services, entities::SceneEntitiesService& scene, Entity block) {
  auto& reg = scene.registry;
  Entity shape = ecs::nullEntity;
  // Text on a path is left alone, because its path lives in the text component and not in a shape.
  if (hasTextOnPath(reg, block) || !liveShapeOf(reg, block, shape)) return;
  if (reg.allOf<db::VectorPath>(shape)) {
    fitVectorPathToFrame(reg, block, shape);
    return;
  }
  replaceShapeByVectorPath(services, scene, block, shape);
}

void writeBackVectorPath(core::ServiceRegistry& services, entities::SceneEntitiesService& scene, Entity block) {
  const auto* data = scene.registry.tryGet<VectorEditPathData>(block);
  if (data == nullptr) return;
  if (data->kind == 1) {
    // The text route patches the data component while it still uses the data it was given, so it
    // works on a copy.
    const VectorEditPathData copy = *data;
    writeBackTextPath(services, scene, block, copy);
    return;
  }
  writeBackShapePath(services, scene, block);
}

// Does nothing for a block that is not a text. Unlike the write-back, it leaves the text's
// external path reference in place.
void setTextOnPathText(entities::SceneEntitiesService& scene, Entity block, const std::string& text) {
  if (!scene.registry.allOf<db::Text>(block)) return;
  scene.registry.patch<db::Text>(block, [&](db::Text& t) { t.baselinePath = text; });
}

}  // namespace qor::editor
