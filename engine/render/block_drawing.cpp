#include "engine/render/block_drawing.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/model/design_block.h"
#include "engine/designblocks/blocks/design/group_block.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/blender.h"
#include "engine/gfx/canvas.h"
#include "engine/gfx/dash_path_effect.h"
#include "engine/gfx/paint.h"
#include "engine/gfx/path.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"
#include "engine/render/block_blend.h"
#include "engine/render/color_resolution.h"
#include "engine/render/fill_paint.h"
#include "engine/render/image_fill_drawing.h"
#include "engine/scene/spot_color_registry.h"
#include "engine/types/appearance.h"

namespace qor::render {

namespace {

using designblocks::SceneEntitiesService;

// The 2D affine part of a column-major world matrix.
gfx::Matrix affinePart(const glm::mat4& m) {
  return gfx::Matrix::makeAll(m[0][0], m[1][0], m[3][0], m[0][1], m[1][1], m[3][1]);
}

gfx::StrokeJoin toJoin(types::StrokeCornerGeometry corner) {
  switch (corner) {
    case types::StrokeCornerGeometry::Bevel: return gfx::StrokeJoin::Bevel;
    case types::StrokeCornerGeometry::Round: return gfx::StrokeJoin::Round;
    case types::StrokeCornerGeometry::Miter: break;
  }
  return gfx::StrokeJoin::Miter;
}

gfx::StrokeCap toCap(types::StrokeCap cap) {
  switch (cap) {
    case types::StrokeCap::Round: return gfx::StrokeCap::Round;
    case types::StrokeCap::Square: return gfx::StrokeCap::Square;
    case types::StrokeCap::Butt: break;
  }
  return gfx::StrokeCap::Butt;
}

class TreeDrawer {
 public:
  TreeDrawer(core::ServiceRegistry& services, gfx::Canvas& canvas, const BlockDrawOptions& options)
      : services_(services),
        entities_(services.get<SceneEntitiesService>()),
        canvas_(canvas),
        options_(options),
        spots_(services.getService<scene::SpotColorRegistry>()) {}

  void draw(ecs::Entity block) {
    const auto& registry = entities_.registry;
    if (!registry.valid(block) || !isDrawn(block)) return;
    const float opacity = registry.allOf<types::Opacity>(block) ? registry.get<types::Opacity>(block).value : 1.0f;
    if (!(opacity > 0.0f)) return;
    const bool group = isGroup(block);
    const types::BlendMode blend =
        registry.allOf<types::BlendMode>(block) ? registry.get<types::BlendMode>(block) : types::BlendMode::Normal;
    const int saveCount = canvas_.getSaveCount();
    // A group composites its children as one picture; any other block only
    // needs a layer of its own where its opacity or blend mode applies.
    const bool blends = blend != types::BlendMode::Normal && blend != types::BlendMode::PassThrough;
    if (opacity < 1.0f || blends) {
      gfx::Paint layer;
      layer.setAlphaf(std::min(opacity, 1.0f));
      if (blends) layer.setBlender(blenderForMode(blend));
      canvas_.saveLayer(nullptr, &layer);
    }
    const auto* frame = registry.tryGet<designblocks::DesignBlockFrame>(block);
    const glm::vec2 size = frame ? glm::vec2(frame->dimensions.x, frame->dimensions.y) : glm::vec2(0.0f);
    const gfx::Matrix local = registry.allOf<scene::LocalToWorld>(block)
                                  ? options_.worldToDevice * affinePart(registry.get<scene::LocalToWorld>(block).value)
                                  : options_.worldToDevice;
    const bool isScene = registry.allOf<scene::SceneTag>(block);
    if (!group && !isScene && frame != nullptr) drawOwnContent(block, size, local);
    if (const auto* children = registry.tryGet<scene::Children>(block); children && !children->value.empty()) {
      const bool clips = !isScene && frame != nullptr &&
                         (registry.allOf<designblocks::ClippedTag>(block) ||
                          (options_.exporting && registry.allOf<designblocks::PageTag>(block)));
      if (clips) {
        canvas_.save();
        canvas_.setMatrix(local);
        canvas_.clipRect(gfx::Rect{0.0f, 0.0f, size.x, size.y}, gfx::ClipOp::Intersect, true);
      }
      // A copy: drawing never edits the tree, but the list must not move
      // under the walk.
      const std::vector<ecs::Entity> ordered = stackingOrder(children->value);
      for (const ecs::Entity child : ordered) draw(child);
    }
    canvas_.restoreToCount(saveCount);
  }

 private:
  bool isDrawn(ecs::Entity block) const {
    const auto& registry = entities_.registry;
    if (registry.allOf<designblocks::HiddenTag>(block)) return false;
    if (registry.allOf<designblocks::ExcludedInCurrentPlaybackFrameTag>(block)) return false;
    if (options_.exporting) {
      if (const auto* common = registry.tryGet<designblocks::CommonDesignBlockProps>(block);
          common && !common->exportable) {
        return false;
      }
    }
    return true;
  }

  bool isGroup(ecs::Entity block) const {
    const auto* type = entities_.registry.tryGet<designblocks::DesignBlockType>(block);
    return type != nullptr && type->key == designblocks::kGroupTypeKey;
  }

  // Always-on-bottom children first, then the ordinary ones, then the
  // always-on-top ones, each set in list order.
  std::vector<ecs::Entity> stackingOrder(const std::vector<ecs::Entity>& children) const {
    std::vector<ecs::Entity> bottom;
    std::vector<ecs::Entity> middle;
    std::vector<ecs::Entity> top;
    for (const ecs::Entity child : children) {
      const auto* common = entities_.registry.tryGet<designblocks::CommonDesignBlockProps>(child);
      if (common && common->alwaysOnTop) {
        top.push_back(child);
      } else if (common && common->alwaysOnBottom) {
        bottom.push_back(child);
      } else {
        middle.push_back(child);
      }
    }
    bottom.insert(bottom.end(), middle.begin(), middle.end());
    bottom.insert(bottom.end(), top.begin(), top.end());
    return bottom;
  }

  // The shape block's outline for the frame; the frame's rectangle for a
  // block without a shape block (pages).
  gfx::Path outline(ecs::Entity block, glm::vec2 size) {
    auto& registry = entities_.registry;
    const auto* shape = registry.tryGet<designblocks::DesignBlockShape>(block);
    if (shape == nullptr || !registry.valid(shape->value)) {
      gfx::Path rect;
      rect.addRect(gfx::Rect{0.0f, 0.0f, size.x, size.y});
      return rect;
    }
    designblocks::DesignBlockFrame frame;
    frame.dimensions = {size.x, size.y, 0.0f};
    designblocks::CachedShapePath cache;
    services_.get<designblocks::DesignBlocksRegistry>()
        .getOf(entities_, shape->value)
        .updateShapePath(services_, shape->value, designblocks::ShapePathRequest{frame, cache});
    return cache.path ? *cache.path : gfx::Path{};
  }

  void drawOwnContent(ecs::Entity block, glm::vec2 size, const gfx::Matrix& local) {
    const auto& registry = entities_.registry;
    if (!(std::isfinite(size.x) && std::isfinite(size.y))) return;
    const auto* fill = registry.tryGet<designblocks::Fill>(block);
    const auto* stroke = registry.tryGet<types::Stroke>(block);
    const bool fills = fill != nullptr && fill->enabled && registry.valid(fill->value);
    const bool strokes = stroke != nullptr && stroke->enabled && stroke->width > 0.0f &&
                         !registry.allOf<designblocks::PageTag>(block);
    if (!fills && !strokes) return;
    const gfx::Path path = outline(block, size);
    if (path.isEmpty()) return;
    canvas_.setMatrix(local);
    if (fills && !drawImageFill(services_, canvas_, block, fill->value, path, size)) {
      if (auto paint = makeFillPaint(entities_, spots_, fill->value, size)) {
        const auto* solid = registry.tryGet<designblocks::SolidColor>(fill->value);
        if (solid != nullptr) paint->setColor(paintColor(solid->value));
        canvas_.drawPath(path, *paint);
      }
    }
    if (strokes) drawStroke(path, *stroke);
  }

  // A colour as the pass paints it: white in place of the masked colour.
  gfx::Color4f paintColor(const types::Color& color) const {
    if (options_.maskedColor && color == *options_.maskedColor) return {1.0f, 1.0f, 1.0f, 1.0f};
    return resolveColor(color, spots_);
  }

  void drawStroke(const gfx::Path& path, const types::Stroke& stroke) {
    gfx::Paint paint(paintColor(stroke.color));
    paint.setAntiAlias(true);
    paint.setStyle(gfx::Paint::Style::Stroke);
    paint.setStrokeJoin(toJoin(stroke.cornerGeometry));
    paint.setStrokeCap(toCap(stroke.cap));
    const std::vector<float> dashes =
        stroke.dashArray.empty() ? types::defaultDashPattern(stroke.style, stroke.width) : stroke.dashArray;
    if (!dashes.empty()) paint.setPathEffect(gfx::DashPathEffect::make(dashes, stroke.dashOffset));
    // Inner and outer strokes: twice the width, half of it cut away by the
    // outline. Open outlines have no inside and are stroked on the centre.
    const bool closed = isClosed(path);
    if (stroke.position == types::StrokePosition::Center || !closed) {
      paint.setStrokeWidth(stroke.width);
      canvas_.drawPath(path, paint);
      return;
    }
    paint.setStrokeWidth(stroke.width * 2.0f);
    canvas_.save();
    canvas_.clipPath(path, stroke.position == types::StrokePosition::Inner ? gfx::ClipOp::Intersect
                                                                           : gfx::ClipOp::Difference,
                     true);
    canvas_.drawPath(path, paint);
    canvas_.restore();
  }

  static bool isClosed(const gfx::Path& path) {
    for (const gfx::PathVerb verb : path.verbs()) {
      if (verb == gfx::PathVerb::Close) return true;
    }
    return false;
  }

  core::ServiceRegistry& services_;
  SceneEntitiesService& entities_;
  gfx::Canvas& canvas_;
  const BlockDrawOptions& options_;
  const scene::SpotColorRegistry* spots_;
};

}  // namespace

void drawBlockTree(core::ServiceRegistry& services, gfx::Canvas& canvas, ecs::Entity root,
                   const BlockDrawOptions& options) {
  const int saveCount = canvas.getSaveCount();
  TreeDrawer(services, canvas, options).draw(root);
  canvas.restoreToCount(saveCount);
}

}  // namespace qor::render
