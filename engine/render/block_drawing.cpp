#include "engine/render/block_drawing.h"

#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <array>
#include <string>
#include <vector>

#include "engine/compute/stroke_paint.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/block_animation.h"
#include "engine/designblocks/blocks/effects/blur_blocks.h"
#include "engine/designblocks/blocks/effects/effect_stack.h"
#include "engine/designblocks/blocks/shapes/cutout_paths.h"
#include "engine/designblocks/blocks/text/text_block_drawing.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/block_state_tracking.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/core/blender.h"
#include "engine/gfx/effects/blur_image_filter.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/pdf/document_colors.h"
#include "engine/gfx/effects/drop_shadow_layer.h"
#include "engine/gfx/effects/image.h"
#include "engine/gfx/cairo/gradient_strip.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/effects/image_filter.h"
#include "engine/gfx/core/image_info.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/gfx/shaders/radial_picture_step.h"
#include "engine/gfx/core/sampling.h"
#include "engine/gfx/shaders/shader.h"
#include "engine/gfx/cairo/surface.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/export_hierarchy.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/designblocks/solid_border_props.h"
#include "engine/model/designblocks/solid_color_fill_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/types/component_values.h"
#include "engine/render/block_blend.h"
#include "engine/render/blended_picture.h"
#include "engine/render/block_drawing_state.h"
#include "engine/render/block_drop_shadow.h"
#include "engine/render/block_overlays.h"
#include "engine/render/effect_memory_budget.h"
#include "engine/render/color_resolution.h"
#include "engine/render/cutout_drawing.h"
#include "engine/render/drawn_world_matrix.h"
#include "engine/render/effect_image_lookup.h"
#include "engine/render/effect_shader_lookup.h"
#include "engine/render/fill_paint.h"
#include "engine/render/image_fill_drawing.h"
#include "engine/render/ink_color.h"
#include "engine/render/leaf_layer_bounds.h"
#include "engine/render/lut_identification.h"
#include "engine/render/page_decoration_drawing.h"
#include "engine/render/page_region.h"
#include "engine/render/placeholder_behaviour.h"
#include "engine/render/placeholder_button.h"
#include "engine/render/placeholder_overlay.h"
#include "engine/render/video_fill_drawing.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/types/appearance.h"
#include "engine/utils/stack_room.h"

namespace qor::render {

namespace {

using designblocks::SceneEntitiesService;

// The largest side, in pixels, of the raster a fill is run through its
// effects in: only the part of it that is seen is made, but the fill's
// frame is drawn into that part in Cairo's fixed-point coordinates, which
// hold +-2^23 pixels.
constexpr float kMaxEffectedFillExtent = float(1 << 22);

// The 2D affine part of a column-major world matrix.
gfx::Matrix affinePart(const glm::mat4& m) {
  return gfx::Matrix::makeAll(m[0][0], m[1][0], m[3][0], m[0][1], m[1][1], m[3][1]);
}

class TreeDrawer {
 public:
  TreeDrawer(core::ServiceRegistry& services, gfx::Canvas& canvas, const BlockDrawOptions& options)
      : services_(services),
        entities_(services.get<SceneEntitiesService>()),
        canvas_(canvas),
        options_(options),
        spots_(services.getService<scene::SpotColorRegistry>()),
        exportAnimates_(options.exporting && animation::blockAnimationsActive(services)) {}

  void drawRoot(ecs::Entity root, bool withChildren = true) {
    root_ = root;
    draw(root, withChildren);
  }

  // `withChildren` false draws the block alone, as the scene render frame
  // does for each entry of its render list.
  void draw(ecs::Entity block, bool withChildren = true) {
    const auto& registry = entities_.registry;
    if (stopped_ || !registry.valid(block) || !isDrawn(block)) return;
    if (block == stopBefore_) {
      stopped_ = true;
      return;
    }
    const auto* frame = registry.tryGet<designblocks::DesignBlockFrame>(block);
    const bool isScene = registry.allOf<scene::SceneTag>(block);
    // Exports show the block as its animations have it at its playback time
    // (none while block animations are off) and leave the animation results
    // as they found them; frames show what the animation system wrote for
    // the current time.
    const BlockAnimationSource source = !options_.exporting ? BlockAnimationSource::AnimationSystem
                                        : exportAnimates_   ? BlockAnimationSource::PlaybackTime
                                                            : BlockAnimationSource::None;
    std::optional<AnimationResultsRestore> restoreAnimationResults;
    if (source == BlockAnimationSource::PlaybackTime && frame != nullptr && !isScene) {
      restoreAnimationResults.emplace(entities_.registry, block);
    }
    const BlockDrawingState state = blockDrawingState(services_, block, source);
    const std::optional<animation::AnimatedBlockState>& animated = state.animated;
    const float opacity = state.opacity;
    if (!(opacity > 0.0f)) {
      // A block swipe still covers a block that its animation hides.
      if (animated) drawBlockSwipe(block, animatedSize(*frame, *animated), drawnWorldOf(block, frame, animated));
      return;
    }
    const bool group = isGroup(block);
    const types::BlendMode blend = state.blend;
    const int saveCount = canvas_.getSaveCount();
    const gfx::Matrix savedAdjust = worldAdjust_;
    // A group composites its children as one picture; any other block only
    // needs a layer of its own where its opacity, blend mode or animated
    // blur applies.
    const bool blends = blend != types::BlendMode::Normal && blend != types::BlendMode::PassThrough;
    const float blurSigma = animated && std::isfinite(animated->blurSigma) ? animated->blurSigma : 0.0f;
    glm::vec2 size = frame ? glm::vec2(frame->dimensions.x, frame->dimensions.y) : glm::vec2(0.0f);
    const gfx::Matrix drawnWorld = drawnWorldOf(block, frame, animated);
    if (animated) {
      // Children move with their animated parent (frames read the animated
      // world matrices of the children themselves).
      if (options_.exporting) {
        if (auto inverse = restWorldOf(block).invert()) worldAdjust_ = drawnWorld * *inverse;
      }
      size = animatedSize(*frame, *animated);
    }
    const gfx::Matrix local = options_.worldToDevice * drawnWorld;
    const auto* children = registry.tryGet<scene::Children>(block);
    const bool drawsChildren = withChildren && children != nullptr && !children->value.empty();
    const bool drawsOwnContent = !group && !isScene && frame != nullptr;
    BlockGeometry geometry{block, size, std::nullopt, std::nullopt};
    bool layered = false;
    if ((opacity < 1.0f || blends || blurSigma > 0.0f) && block != withoutLayerOf_) {
      if (blends && drawsAsPicture(block, blend) && drawBlendedBlock(block, savedAdjust)) {
        worldAdjust_ = savedAdjust;
        return;
      }
      openLayer(geometry, opacity, blends ? std::optional(blend) : std::nullopt, blurSigma,
                drawsOwnContent && !drawsChildren, local);
      layers_.push_back({block, savedAdjust});
      layered = true;
    }
    if (animated && animated->clipRect != std::array<float, 4>{0.0f, 0.0f, 1.0f, 1.0f}) {
      canvas_.save();
      canvas_.setMatrix(local);
      canvas_.clipRect(visualPart(block, size, animated->clipRect), gfx::ClipOp::Intersect, true);
    }
    if (drawsOwnContent) {
      if (withoutOverlays()) {
        drawOwnContent(geometry, local);
      } else {
        drawWithOverlays(geometry, local);
      }
    }
    if (drawsChildren) {
      const bool clips = !isScene && frame != nullptr &&
                         (registry.allOf<designblocks::ClippedTag>(block) ||
                          (options_.exporting && registry.allOf<designblocks::PageTag>(block)));
      if (clips) {
        canvas_.save();
        canvas_.setMatrix(local);
        canvas_.clipRect(contentRegion(geometry), gfx::ClipOp::Intersect, true);
      }
      // A copy: drawing never edits the tree, but the list must not move
      // under the walk.
      const std::vector<ecs::Entity> ordered = stackingOrder(children->value);
      for (const ecs::Entity child : ordered) {
        // A page's decorations are drawn by the frame after its content.
        if (!registry.allOf<designblocks::PageDecorationTag>(child)) utils::withStackRoom([&] { draw(child); });
      }
    }
    worldAdjust_ = savedAdjust;
    if (layered) layers_.pop_back();
    canvas_.restoreToCount(saveCount);
    // Over the block and outside its opacity layer and clip (unless a
    // backdrop's drawing stopped before this block's end).
    if (animated && !group && !stopped_) drawBlockSwipe(block, size, drawnWorld);
    if (!options_.exporting && !group && !isScene && frame != nullptr) drawPlaceholderButtonOn(block, drawnWorld);
  }

 private:
  // What a block draws as its own content.
  enum class OwnContent { Text, PageBorder, PageMarginFill, CutoutLine, FillAndStroke };

  OwnContent ownContentOf(ecs::Entity block) const {
    const auto& registry = entities_.registry;
    // A text block's fill and stroke colour its glyphs, not its frame.
    if (registry.allOf<designblocks::Text>(block)) return OwnContent::Text;
    if (registry.allOf<designblocks::SolidBorderProps>(block)) return OwnContent::PageBorder;
    if (registry.allOf<designblocks::SolidColorFillProps>(block)) return OwnContent::PageMarginFill;
    if (registry.allOf<designblocks::Cutout>(block)) return OwnContent::CutoutLine;
    return OwnContent::FillAndStroke;
  }

  // A block at the size it is drawn at, with its outline and whether its
  // effects apply: each worked out on first use and kept for the rest of
  // the block's drawing.
  struct BlockGeometry {
    ecs::Entity block;
    glm::vec2 size;
    std::optional<gfx::Path> outline;
    std::optional<bool> effectsApply;
  };

  const gfx::Path& outlineOf(BlockGeometry& geometry) {
    if (!geometry.outline) geometry.outline = outline(geometry.block, geometry.size);
    return *geometry.outline;
  }

  bool effectsApply(BlockGeometry& geometry) {
    if (!geometry.effectsApply) {
      geometry.effectsApply = designblocks::blockEffectsApply(services_, geometry.block, geometry.size);
    }
    return *geometry.effectsApply;
  }

  // Whether the block goes onto the page as the picture of its blend: a
  // document page has no operator for its blend mode (and the exported
  // block itself blends with nothing).
  bool drawsAsPicture(ecs::Entity block, types::BlendMode blend) const {
    if (!options_.pdfPage || block == root_) return false;
    const auto blender = blenderForMode(blend);
    return blender != nullptr && !blender->asBlendMode();
  }

  // The block drawn as the picture of its blend with what lies under it
  // (blended_picture.h): the block alone, and the layer it is drawn into (the
  // nearest block above it with a layer of its own, else the whole drawing)
  // up to the block, each drawn again into a raster as a raster export draws
  // it. False, with nothing drawn, where no picture can be made.
  bool drawBlendedBlock(ecs::Entity block, const gfx::Matrix& adjust) {
    const bool inLayer = !layers_.empty();
    const ecs::Entity under = inLayer ? layers_.back().block : root_;
    const gfx::Matrix underAdjust = inLayer ? layers_.back().adjust : gfx::Matrix();
    const auto replay = [&](gfx::Canvas& raster, const gfx::Matrix& toRaster, auto&& drawWith) {
      BlockDrawOptions options = options_;
      options.worldToDevice = toRaster * options_.worldToDevice;
      options.rasterDensity = 1.0f;
      options.rasterizeFills = false;
      options.pdfPage = false;
      options.fullResolutionPictures = false;
      TreeDrawer drawer(services_, raster, options);
      drawer.root_ = root_;
      const int saved = raster.save();
      drawWith(drawer);
      raster.restoreToCount(saved);
    };
    return drawBlendedPicture(
        canvas_, rasterDensity(),
        [&](gfx::Canvas& raster, const gfx::Matrix& toRaster) {
          replay(raster, toRaster, [&](TreeDrawer& drawer) {
            drawer.worldAdjust_ = adjust;
            drawer.draw(block);
          });
        },
        [&](gfx::Canvas& raster, const gfx::Matrix& toRaster) {
          replay(raster, toRaster, [&](TreeDrawer& drawer) {
            drawer.stopBefore_ = block;
            if (inLayer) drawer.withoutLayerOf_ = under;
            drawer.worldAdjust_ = underAdjust;
            drawer.draw(under);
          });
        });
  }

  float rasterDensity() const {
    return std::isfinite(options_.rasterDensity) && options_.rasterDensity > 0.0f ? options_.rasterDensity : 1.0f;
  }

  // Whether blocks are drawn without their error and loading overlays.
  bool withoutOverlays() const { return options_.exporting || !options_.statusOverlays; }

  // The layer of the block's opacity, blend mode or animated blur. A plain
  // shape drawn without a blend or blur gets a layer only as large as its
  // drawing reaches; any other block a layer over the whole clip.
  void openLayer(BlockGeometry& geometry, float opacity, std::optional<types::BlendMode> blend, float blurSigma,
                 bool leaf, const gfx::Matrix& local) {
    gfx::Paint layer;
    layer.setAlphaf(std::min(opacity, 1.0f));
    if (blend) layer.setBlender(blenderForMode(*blend));
    if (blurSigma > 0.0f) {
      const float sigma = blurSigma * options_.worldToDevice.maxScale();
      layer.setImageFilter(gfx::BlurImageFilter::make(sigma, sigma, gfx::TileMode::Mirror));
    }
    std::optional<gfx::Rect> bounds;
    if (leaf && !blend && !(blurSigma > 0.0f) && withoutOverlays() &&
        ownContentOf(geometry.block) == OwnContent::FillAndStroke && !effectsApply(geometry)) {
      bounds = leafLayerBounds(entities_.registry, geometry.block, geometry.size, outlineOf(geometry).bounds(), local);
    }
    if (!bounds) {
      canvas_.saveLayer(nullptr, &layer);
      return;
    }
    // The bounds are in device pixels; the drawing sets its own matrix.
    canvas_.save();
    canvas_.setMatrix(gfx::Matrix());
    canvas_.saveLayer(&*bounds, &layer);
  }

  gfx::Matrix restWorldOf(ecs::Entity block) const {
    const auto& registry = entities_.registry;
    return registry.allOf<scene::LocalToWorld>(block) ? affinePart(registry.get<scene::LocalToWorld>(block).value)
                                                      : gfx::Matrix();
  }

  // The world matrix the block is drawn with, the moves of its animated
  // ancestors included: in frames the animated one the animation system
  // wrote, in exports the block's own with its animated position, rotation
  // and scale.
  gfx::Matrix drawnWorldOf(ecs::Entity block, const designblocks::DesignBlockFrame* frame,
                           const std::optional<animation::AnimatedBlockState>& animated) const {
    if (!options_.exporting) {
      const glm::mat4* drawn = editor::drawnWorldMatrix(entities_.registry, block);
      return worldAdjust_ * (drawn != nullptr ? affinePart(*drawn) : gfx::Matrix());
    }
    const gfx::Matrix world = restWorldOf(block);
    if (animated && frame != nullptr) {
      if (auto moved = animatedWorld(block, *frame, world, *animated)) return worldAdjust_ * *moved;
    }
    return worldAdjust_ * world;
  }

  static glm::vec2 animatedSize(const designblocks::DesignBlockFrame& frame,
                                const animation::AnimatedBlockState& state) {
    if (std::isfinite(state.size.x) && std::isfinite(state.size.y)) return state.size;
    return {frame.dimensions.x, frame.dimensions.y};
  }

  // The part of the block's visual bounds (its frame grown by its visual
  // outsets) that `fractions` (x, y, width, height) name, in the block's
  // units.
  gfx::Rect visualPart(ecs::Entity block, glm::vec2 size, const std::array<float, 4>& fractions) const {
    const designblocks::VisualOutsets outsets = designblocks::DesignBlockUtils::getVisualOutsets(block, entities_);
    const glm::vec2 total = outsets.leading + size + outsets.trailing;
    const float left = fractions[0] * total.x - outsets.leading.x;
    const float top = fractions[1] * total.y - outsets.leading.y;
    return gfx::Rect{left, top, left + fractions[2] * total.x, top + fractions[3] * total.y};
  }

  // A placeholder's button over everything the block draws; text blocks
  // show none.
  void drawPlaceholderButtonOn(ecs::Entity block, const gfx::Matrix& drawnWorld) {
    if (entities_.registry.allOf<designblocks::Text>(block)) return;
    const auto button = placeholderButtonOf(services_, block);
    if (!button) return;
    const int saved = canvas_.save();
    canvas_.setMatrix(options_.worldToDevice * drawnWorld);
    drawPlaceholderButton(canvas_, *button);
    canvas_.restoreToCount(saved);
  }

  // The solid rectangle a block swipe animation moves across a block, over
  // everything the block draws. Text blocks draw theirs with their glyphs;
  // groups, pages' scenes and blocks without a frame have none.
  void drawBlockSwipe(ecs::Entity block, glm::vec2 size, const gfx::Matrix& drawnWorld) {
    const auto& registry = entities_.registry;
    const auto* overrides = registry.tryGet<animation::AnimationOverrides>(block);
    if (overrides == nullptr || !overrides->blockSwipe || registry.allOf<designblocks::Text>(block) ||
        registry.allOf<scene::SceneTag>(block) || isGroup(block)) {
      return;
    }
    const gfx::Rect rect = visualPart(block, size, overrides->blockSwipe->rect);
    if (rect.isEmpty()) return;
    gfx::Paint paint(paintColor(canvas_, overrides->blockSwipe->color));
    paint.setAntiAlias(true);
    const int saved = canvas_.save();
    canvas_.setMatrix(options_.worldToDevice * drawnWorld);
    canvas_.drawRect(rect, paint);
    canvas_.restoreToCount(saved);
  }

  // The block's world matrix with its animated position (moved in its
  // parent's space), rotation and scale (both about the frame's centre) in
  // place of its own; nothing when that is not finite.
  std::optional<gfx::Matrix> animatedWorld(ecs::Entity block, const designblocks::DesignBlockFrame& frame,
                                           const gfx::Matrix& world, const animation::AnimatedBlockState& state) const {
    const auto& registry = entities_.registry;
    gfx::Matrix parentWorld;
    if (const auto* parent = registry.tryGet<scene::Parent>(block);
        parent != nullptr && registry.valid(parent->value) && registry.allOf<scene::LocalToWorld>(parent->value)) {
      parentWorld = affinePart(registry.get<scene::LocalToWorld>(parent->value).value);
    }
    const auto parentInverse = parentWorld.invert();
    if (!parentInverse) return std::nullopt;
    const glm::vec3 baseScale = registry.allOf<scene::Scale>(block) ? registry.get<scene::Scale>(block).value
                                                                    : glm::vec3(1.0f);
    const float baseRotation =
        registry.allOf<scene::EulerRotation>(block) ? registry.get<scene::EulerRotation>(block).value.z : 0.0f;
    const float turn = state.rotation ? *state.rotation - baseRotation : 0.0f;
    const float scaleX = baseScale.x != 0.0f ? state.scale.x / baseScale.x : state.scale.x;
    const float scaleY = baseScale.y != 0.0f ? state.scale.y / baseScale.y : state.scale.y;
    const glm::vec2 move = state.position - glm::vec2(frame.origin.x, frame.origin.y);
    const glm::vec2 centre = glm::vec2(frame.dimensions.x, frame.dimensions.y) * 0.5f;
    const gfx::Matrix result = parentWorld * gfx::Matrix::translate(move.x, move.y) * *parentInverse * world *
                               gfx::Matrix::translate(centre.x, centre.y) *
                               gfx::Matrix::rotate(turn * 180.0f / std::numbers::pi_v<float>) *
                               gfx::Matrix::scale(scaleX, scaleY) * gfx::Matrix::translate(-centre.x, -centre.y);
    if (!result.isFinite()) return std::nullopt;
    return result;
  }

  bool isDrawn(ecs::Entity block) const {
    const auto& registry = entities_.registry;
    if (registry.allOf<designblocks::HiddenTag>(block)) return false;
    if (registry.allOf<designblocks::ExcludedInCurrentPlaybackFrameTag>(block)) return false;
    if (options_.exporting) {
      // The page's borders and margin tint are for editing only.
      if (registry.allOf<designblocks::PageDecorationTag>(block)) return false;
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

  // A failed block's veil in place of its content, a loading block's
  // overlay over it.
  void drawWithOverlays(BlockGeometry& geometry, const gfx::Matrix& local) {
    const ecs::Entity block = geometry.block;
    const glm::vec2 size = geometry.size;
    const auto error = designblocks::DesignBlockUtils::getBlockError(entities_, block);
    if (!error) drawOwnContent(geometry, local);
    if (!(std::isfinite(size.x) && std::isfinite(size.y))) return;
    if (isBlockOverlayDisabled(entities_, block)) return;
    canvas_.setMatrix(local);
    if (error) {
      drawErrorOverlay(services_, canvas_, size, *error, options_.pixelRatio);
      return;
    }
    if (!designblocks::DesignBlockUtils::getBlockPendingProgress(entities_, block)) return;
    drawPendingOverlay(entities_, canvas_, block, size, &outlineOf(geometry), options_.elapsedSeconds);
  }

  void drawOwnContent(BlockGeometry& geometry, const gfx::Matrix& local) {
    const auto& registry = entities_.registry;
    const ecs::Entity block = geometry.block;
    const glm::vec2 size = geometry.size;
    if (!(std::isfinite(size.x) && std::isfinite(size.y))) return;
    // Text and the page's areas overprint with the fill's flag, a cut-out
    // line with the stroke's.
    const designblocks::OverprintProps overprint = overprintOf(block);
    const auto colour = [this, overprint](const types::Color& color) {
      return paintColor(canvas_, color, overprint.fill);
    };
    const auto lineColour = [this, overprint](const types::Color& color) {
      return paintColor(canvas_, color, overprint.stroke);
    };
    switch (ownContentOf(block)) {
      case OwnContent::Text:
        canvas_.setMatrix(local);
        designblocks::drawTextBlock(services_, block, canvas_, gfx::Matrix(), colour, options_.pdfPage,
                                    options_.exporting, options_.maskedColor);
        return;
      case OwnContent::PageBorder:
        canvas_.setMatrix(local);
        drawPageBorder(services_, canvas_, block, colour);
        return;
      case OwnContent::PageMarginFill:
        canvas_.save();
        canvas_.setMatrix(local);
        drawPageMarginFill(services_, canvas_, block, colour);
        canvas_.restore();
        return;
      case OwnContent::CutoutLine:
        canvas_.setMatrix(local);
        drawCutoutLine(services_, canvas_, block, options_.exporting, lineColour);
        return;
      case OwnContent::FillAndStroke: break;
    }
    const auto* fill = registry.tryGet<designblocks::Fill>(block);
    const auto* stroke = registry.tryGet<types::Stroke>(block);
    const bool fills = fill != nullptr && fill->enabled && registry.valid(fill->value);
    const bool strokes = stroke != nullptr && stroke->enabled && stroke->width > 0.0f &&
                         !(options_.rootWithoutStroke && block == root_);
    // A placeholder may show its overlay lines without fill or stroke.
    const bool placeholder =
        !options_.exporting && registry.allOf<designblocks::IsPlaceholderTag>(placeholderRootOf(registry, block));
    if (!fills && !strokes && !placeholder) return;
    gfx::Path path = outlineOf(geometry);
    if (path.isEmpty()) return;
    // A rectangular page's background also covers its bleed while its
    // stroke keeps to the page's edge; a page of another outline fills and
    // strokes that outline and shows no bleed.
    gfx::Path strokePath;
    if (const auto* page = registry.tryGet<designblocks::Page>(block); page != nullptr && path.isRect()) {
      strokePath.addRect(gfx::Rect{0.0f, 0.0f, size.x, size.y});
      path.reset();
      path.addRect(pageBleedRect(*page, size));
    }
    canvas_.setMatrix(local);
    drawDropShadowOf(block, path, fills ? fill->value : ecs::nullEntity, strokes ? stroke : nullptr, size);
    if (fills && strokes && drawLineWithFillShader(block, fill->value, path, *stroke, size)) return;
    if (fills) {
      if (const bool effected = effectsApply(geometry);
          effected || (options_.rasterizeFills && !isSolidColorFill(fill->value) &&
                       !isRasterPictureFill(services_, fill->value) && !drawsAsRadialShading(fill->value, size))) {
        drawEffectedFill(block, fill->value, path, size, local, effected);
      } else {
        drawFill(canvas_, block, fill->value, path, size);
      }
    }
    if (placeholder) {
      canvas_.setMatrix(local);
      drawPlaceholderOverlay(services_, canvas_, block, path, size.x);
    }
    if (strokes) drawStroke(block, strokePath.isEmpty() ? path : strokePath, *stroke);
  }

  // Where a clipping block confines its children: its frame; an exported
  // page's content region (its bleed, when it has one).
  gfx::Rect contentRegion(BlockGeometry& geometry) {
    const glm::vec2 size = geometry.size;
    const auto* page = entities_.registry.tryGet<designblocks::Page>(geometry.block);
    if (page == nullptr || !options_.exporting) return gfx::Rect{0.0f, 0.0f, size.x, size.y};
    return pageContentRegion(*page, size, outlineOf(geometry).isRect());
  }

  // The fill inside the outline, under the canvas's current matrix.
  void drawFill(gfx::Canvas& canvas, ecs::Entity block, ecs::Entity fill, const gfx::Path& path, glm::vec2 size) {
    // Pictures drawn into a raster of their own (effects, blur) are reduced
    // to that raster's pixels as any drawing is.
    const bool fullResolution = options_.fullResolutionPictures && &canvas == &canvas_;
    if (drawImageFill(services_, canvas, block, fill, path, size, fullResolution)) return;
    if (drawVideoFill(services_, canvas, block, fill, path, size)) return;
    if (auto paint = makeFillPaint(entities_, spots_, fill, size)) {
      const auto* solid = entities_.registry.tryGet<designblocks::SolidColor>(fill);
      if (solid != nullptr) {
        paint->setColor(paintColor(canvas, solid->value, overprintOf(block).fill,
                                   entities_.registry.allOf<designblocks::UnderlayerTag>(block)));
      }
      canvas.drawPath(path, *paint);
    }
  }

  // Whether the fill paints every pixel of its frame opaque: a gradient of
  // opaque stops (image and video fills paint no paint of their own).
  bool fillPaintIsOpaque(ecs::Entity fill, glm::vec2 size) const {
    const auto paint = makeFillPaint(entities_, spots_, fill, size);
    if (!paint || paint->blender() || paint->alphaf() < 1.0f) return false;
    return paint->shader() ? paint->shader()->isOpaque() : paint->color().isOpaque();
  }

  // Whether a fill that a PDF page for simple viewers would hold as a
  // picture goes in as PDF's radial shading instead: a radial gradient of
  // opaque stops (gfx::isOpaqueRadialGradient).
  bool drawsAsRadialShading(ecs::Entity fill, glm::vec2 size) const {
    const auto paint = makeFillPaint(entities_, spots_, fill, size);
    return paint && gfx::isOpaqueRadialGradient(*paint);
  }

  bool isSolidColorFill(ecs::Entity fill) const {
    const auto* type = entities_.registry.tryGet<designblocks::DesignBlockType>(fill);
    return type != nullptr && type->key == "//velmar.qor/fill/color";
  }

  // The fill drawn into a raster of the frame at the device's resolution
  // times the raster density, run through the block's effects and blur, and
  // the result drawn over the frame. Only the part of the raster that the
  // canvas shows is made, with what the effects and blur read around it, so
  // that a large frame of which little is seen costs what is seen. A
  // blurred fill blurs its content over the whole frame (its edges
  // mirrored) and is then cut to the block's shape: the blur keeps to the
  // frame and to the shape. Without memory for the raster the fill is drawn
  // without effects. A fill that is drawn as a picture only for the page
  // (`effected` false) goes over as it is; when its paint is opaque it
  // fills the whole frame and the page clips it to the shape, so that the
  // picture has no transparency to carry. A linear gradient goes over as
  // the strip of pixels along its axis instead, turned with it, and a
  // radial one with as few pixels as its colours need.
  void drawEffectedFill(ecs::Entity block, ecs::Entity fill, const gfx::Path& path, glm::vec2 size,
                        const gfx::Matrix& local, bool effected) {
    const float density = rasterDensity();
    if (!effected && drawGradientStrip(fill, path, size, local, density)) return;
    const float step = effected ? 1.0f : pictureStepOf(fill, size, local, density);
    const float scale = local.maxScale() * density / step;
    const float w = std::ceil(size.x * scale);
    const float h = std::ceil(size.y * scale);
    if (!(w >= 1.0f && h >= 1.0f && w <= kMaxEffectedFillExtent && h <= kMaxEffectedFillExtent)) {
      drawFill(canvas_, block, fill, path, size);
      return;
    }
    const glm::ivec2 extent{static_cast<int>(w), static_cast<int>(h)};
    const glm::vec2 toRaster(w / size.x, h / size.y);
    std::optional<designblocks::BlockEffectRun> run;
    if (effected) {
      identifyLutFilters(services_, block);
      run.emplace(services_, block, extent, lookupEffectImage(), effectShaderLookup(services_), effectSpotColors());
    }
    const gfx::FilterRect shown = options_.wholeEffectRasters ? gfx::FilterRect{0, 0, extent.x, extent.y}
                                                              : shownRasterPixels(local, toRaster, extent);
    const gfx::FilterRect window = run ? run->inputFor(shown) : shown;
    if (window.empty()) return;  // nothing of the fill is seen
    const int limit = gfx::Surface::kMaxSide;
    if (window.width() > limit || window.height() > limit) {
      drawFill(canvas_, block, fill, path, size);
      return;
    }
    // The effects' memory is counted before any of it is taken: beyond the
    // budget an export fails, a frame goes without the effects.
    if (auto refused = run ? checkEffectMemory(services_, block, run->memoryFor(window)) : std::nullopt) {
      if (options_.refusal == nullptr) {
        drawFill(canvas_, block, fill, path, size);
      } else if (!*options_.refusal) {
        *options_.refusal = std::move(*refused);
      }
      return;
    }
    auto surface = gfx::Surface::makeRaster(window.width(), window.height());
    if (!surface || surface->getCanvas() == nullptr) {
      drawFill(canvas_, block, fill, path, size);
      return;
    }
    const bool blurred = designblocks::blurPlanOf(entities_, block, size).has_value();
    const bool clipped = blurred || (!effected && fillPaintIsOpaque(fill, size));
    gfx::Path content;
    if (clipped) content.addRect(gfx::Rect{0.0f, 0.0f, size.x, size.y});
    gfx::Canvas& offscreen = *surface->getCanvas();
    offscreen.translate(-float(window.x0), -float(window.y0));
    offscreen.scale(toRaster.x, toRaster.y);
    drawFill(offscreen, block, fill, clipped ? content : path, size);
    // The surface's own pixels, worked on in place where only a blur runs.
    std::optional<gfx::Bitmap> pixels = surface->detachPixels();
    if (run) pixels = run->applyToPixels(std::move(*pixels), {window.x0, window.y0});
    if (!pixels || pixels->empty()) return;
    const auto image = gfx::Image::makeFromBitmap(std::move(*pixels));
    if (!image) return;
    canvas_.setMatrix(local);
    const int saved = canvas_.save();
    if (clipped) canvas_.clipPath(path, gfx::ClipOp::Intersect, true);
    canvas_.drawImageRect(image, gfx::Rect{0.0f, 0.0f, float(window.width()), float(window.height())},
                          gfx::Rect{float(window.x0) / toRaster.x, float(window.y0) / toRaster.y,
                                    float(window.x1) / toRaster.x, float(window.y1) / toRaster.y},
                          gfx::SamplingOptions::linear());
    canvas_.restoreToCount(saved);
  }

  // How many of the raster's pixels one pixel of the picture of a fill
  // that goes in as one only for the page spans: a radial gradient's as
  // coarse as its colours allow.
  float pictureStepOf(ecs::Entity fill, glm::vec2 size, const gfx::Matrix& local, float density) const {
    const auto paint = makeFillPaint(entities_, spots_, fill, size);
    return paint ? gfx::radialPictureStep(*paint, local.maxScale() * density, turnedOnPage(local)) : 1.0f;
  }

  // Whether `local` turns what it draws other than by quarter turns.
  static bool turnedOnPage(const gfx::Matrix& local) {
    const bool upright = local[gfx::Matrix::kSkewX] == 0.0f && local[gfx::Matrix::kSkewY] == 0.0f;
    const bool quarter = local[gfx::Matrix::kScaleX] == 0.0f && local[gfx::Matrix::kScaleY] == 0.0f;
    return !upright && !quarter;
  }

  // The pixels of a block's raster (`extent` pixels, `toRaster` of them per
  // local unit) that the canvas's clip shows under `local`, with two pixels
  // to spare on each side for the sampling that draws the raster; the whole
  // raster where the clip cannot be mapped back into it.
  gfx::FilterRect shownRasterPixels(const gfx::Matrix& local, glm::vec2 toRaster, glm::ivec2 extent) const {
    const gfx::FilterRect raster{0, 0, extent.x, extent.y};
    const gfx::Rect clip = canvas_.getDeviceClipBounds();
    if (clip.isEmpty()) return {};
    const auto inverse = local.invert();
    if (!inverse || local.hasPerspective() || !inverse->isFinite()) return raster;
    const gfx::Rect shown = inverse->mapRect(clip);
    const gfx::FilterRect pixels = gfx::deviceBounds(gfx::Matrix::scale(toRaster.x, toRaster.y), shown.left,
                                                     shown.top, shown.right, shown.bottom);
    return gfx::intersect(gfx::outset(pixels, 2, 2), raster);
  }

  // A linear gradient fill as the picture of one row (or column) of pixels
  // along its axis, at the device's resolution times `density`, turned
  // with the axis, stretched over the frame and clipped to the shape;
  // false, with nothing drawn, for other fills.
  bool drawGradientStrip(ecs::Entity fill, const gfx::Path& path, glm::vec2 size, const gfx::Matrix& local,
                         float density) {
    const auto paint = makeFillPaint(entities_, spots_, fill, size);
    if (!paint) return false;
    const auto strip = gfx::makeGradientStrip(*paint, gfx::Rect{0.0f, 0.0f, size.x, size.y},
                                              gfx::Matrix::scale(density, density) * local);
    if (!strip) return false;
    canvas_.setMatrix(local);
    const int saved = canvas_.save();
    canvas_.clipPath(path, gfx::ClipOp::Intersect, true);
    canvas_.concat(strip->toArea);
    canvas_.drawImage(strip->image, 0.0f, 0.0f, gfx::SamplingOptions::linear());
    canvas_.restoreToCount(saved);
    return true;
  }

  // The LUT tables of effects from the image cache with their load states,
  // kept for the rest of the drawing.
  designblocks::EffectImageLookup lookupEffectImage() {
    return [this](const std::string& uri) -> designblocks::EffectImageLoad {
      auto found = effectImages_.find(uri);
      if (found == effectImages_.end()) found = effectImages_.emplace(uri, loadEffectImage(services_, uri)).first;
      const LoadedEffectImage& table = found->second;
      return {table.status, table.image ? &*table.image : nullptr};
    };
  }

  // The approximations of the scene's spot colours, for effect shaders.
  designblocks::EffectSpotColorLookup effectSpotColors() const { return spotColorLookup(spots_); }

  // A colour as the pass paints it: white in place of the masked colour;
  // on a canvas with ink colours a spot colour (and with device CMYK a
  // CMYK colour) in the key colour of its ink, overprinting or not (and as
  // an underlayer prints it).
  gfx::Color4f paintColor(gfx::Canvas& canvas, const types::Color& color, bool overprint = false,
                          bool underlayer = false) const {
    if (gfx::DocumentColors* inks = canvas.documentColors(); inks != nullptr && !isMasked(color)) {
      if (const auto ink = inkColorOf(color, spots_, options_.deviceCMYK, overprint)) {
        return inks->keyOf(underlayer ? asUnderlayerInk(*ink) : *ink);
      }
    }
    return screenColor(color);
  }

  // A colour as the screen shows it: white in place of the masked colour,
  // else its RGB look (for what carries no ink, such as shadows).
  gfx::Color4f screenColor(const types::Color& color) const {
    if (isMasked(color)) return {1.0f, 1.0f, 1.0f, 1.0f};
    return resolveColor(color, spots_);
  }
  bool isMasked(const types::Color& color) const { return options_.maskedColor && color == *options_.maskedColor; }

  // The block's fill and stroke overprint flags.
  designblocks::OverprintProps overprintOf(ecs::Entity block) const {
    const auto* props = entities_.registry.tryGet<designblocks::OverprintProps>(block);
    return props != nullptr ? *props : designblocks::OverprintProps{};
  }

  // The block's drop shadow under its fill and stroke. The silhouette is
  // the fill area (an image fill with the alpha of its picture, any other
  // fill opaque) and the stroke drawn opaque. With the shadow's clip flag
  // the shadow shows only outside the block's shape and stroke.
  void drawDropShadowOf(ecs::Entity block, const gfx::Path& path, ecs::Entity fill, const types::Stroke* stroke,
                        glm::vec2 size) {
    const auto& registry = entities_.registry;
    const auto* shadow = registry.tryGet<types::DropShadow>(block);
    if (shadow == nullptr || !shadow->enabled || (options_.rootWithoutStroke && block == root_)) return;
    const auto* world = registry.tryGet<scene::LocalToWorld>(block);
    BlockShadowLook look;
    look.offset = gfx::worldDirectionInLocalUnits(world != nullptr ? world->value : glm::mat4(1.0f),
                                                  {shadow->xOffset, shadow->yOffset});
    look.blurRadii = {shadow->xBlurRadius, shadow->yBlurRadius};
    look.color = screenColor(shadow->color);
    look.rasterDensity = options_.rasterDensity;
    const int saved = canvas_.save();
    const bool outsideStroke = stroke != nullptr && types::drawnPosition(*stroke) != types::StrokePosition::Inner;
    if (shadow->clip) {
      canvas_.clipPath(path, gfx::ClipOp::Difference, true);
      if (outsideStroke) {
        // The stroke's outline undashed; Outer strokes are drawn twice as
        // wide with the inside cut away.
        const gfx::StrokeStyle style =
            compute::makeStrokePaint(gfx::Paint(), *stroke, compute::hasClosedContour(path)).stroke();
        if (auto region = gfx::strokeToFill(path, style)) canvas_.clipPath(*region, gfx::ClipOp::Difference, true);
      }
    }
    gfx::Rect bounds = path.bounds();
    if (outsideStroke) {
      const float grow = stroke->width * (types::drawnPosition(*stroke) == types::StrokePosition::Outer ? 1.0f : 0.5f) * 4.0f;
      bounds = {bounds.left - grow, bounds.top - grow, bounds.right + grow, bounds.bottom + grow};
    }
    drawBlockDropShadow(canvas_, bounds, look, [&](gfx::Canvas& silhouette) {
      if (fill != ecs::nullEntity && !drawImageFill(services_, silhouette, block, fill, path, size) &&
          !drawVideoFill(services_, silhouette, block, fill, path, size)) {
        gfx::Paint opaque(gfx::Color4f{0.0f, 0.0f, 0.0f, 1.0f});
        opaque.setAntiAlias(true);
        silhouette.drawPath(path, opaque);
      }
      if (stroke != nullptr) strokeOnto(silhouette, path, *stroke, gfx::Color4f{0.0f, 0.0f, 0.0f, 1.0f});
    });
    canvas_.restoreToCount(saved);
  }

  void drawStroke(ecs::Entity block, const gfx::Path& path, const types::Stroke& stroke) {
    strokeOnto(canvas_, path, stroke, paintColor(canvas_, stroke.color, overprintOf(block).stroke));
  }

  // A line whose fill is not a solid colour (a gradient) paints its stroke
  // with the fill's shader and has no fill area; false for any other block,
  // which is then drawn as usual.
  bool drawLineWithFillShader(ecs::Entity block, ecs::Entity fill, const gfx::Path& path, const types::Stroke& stroke,
                              glm::vec2 size) {
    const auto& registry = entities_.registry;
    if (!registry.allOf<designblocks::LineOriginMarker>(block) || types::drawnPosition(stroke) != types::StrokePosition::Center ||
        registry.allOf<designblocks::SolidColor>(fill)) {
      return false;
    }
    auto paint = makeFillPaint(entities_, spots_, fill, size);
    if (!paint || paint->shader() == nullptr) return false;
    strokeWith(canvas_, path, stroke, std::move(*paint));
    return true;
  }

  void strokeOnto(gfx::Canvas& canvas, const gfx::Path& path, const types::Stroke& stroke, const gfx::Color4f& color) {
    strokeWith(canvas, path, stroke, gfx::Paint(color));
  }

  // The stroke drawn with `paint`'s colour or shader.
  void strokeWith(gfx::Canvas& canvas, const gfx::Path& path, const types::Stroke& stroke, gfx::Paint paint) {
    // Inner and outer strokes: twice the width, half of it cut away by the
    // outline. Open outlines have no inside and are stroked on the centre.
    const bool closed = compute::hasClosedContour(path);
    paint = compute::makeStrokePaint(std::move(paint), stroke, closed);
    const types::StrokePosition position = types::drawnPosition(stroke);
    if (position == types::StrokePosition::Center || !closed) {
      canvas.drawPath(path, paint);
      return;
    }
    canvas.save();
    canvas.clipPath(path, position == types::StrokePosition::Inner ? gfx::ClipOp::Intersect
                                                                          : gfx::ClipOp::Difference,
                    true);
    canvas.drawPath(path, paint);
    canvas.restore();
  }

  core::ServiceRegistry& services_;
  SceneEntitiesService& entities_;
  gfx::Canvas& canvas_;
  const BlockDrawOptions& options_;
  const scene::SpotColorRegistry* spots_;
  // Whether an export plays the blocks' animations.
  const bool exportAnimates_;
  std::map<std::string, LoadedEffectImage> effectImages_;
  // World to world: how the animated ancestors of the block being drawn
  // moved their content.
  gfx::Matrix worldAdjust_;
  ecs::Entity root_ = ecs::nullEntity;
  // The blocks being drawn inside layers of their own, outermost first,
  // each with the world adjustment it was drawn with.
  struct Layer {
    ecs::Entity block;
    gfx::Matrix adjust;
  };
  std::vector<Layer> layers_;
  // A backdrop's drawing: everything up to this block (nothing of it or
  // after it), and this block without its layer (the layer the picture
  // goes into).
  ecs::Entity stopBefore_ = ecs::nullEntity;
  bool stopped_ = false;
  ecs::Entity withoutLayerOf_ = ecs::nullEntity;
};

}  // namespace

void drawBlockTree(core::ServiceRegistry& services, gfx::Canvas& canvas, ecs::Entity root,
                   const BlockDrawOptions& options) {
  // Drawing sets the canvas matrix; the save gives the caller's back.
  const int saveCount = canvas.save();
  TreeDrawer(services, canvas, options).drawRoot(root, options.withChildren);
  canvas.restoreToCount(saveCount);
}

}  // namespace qor::render
