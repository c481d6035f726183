// The drawer of a block tree: walks the blocks in stacking order and draws
// each with its layer, blend, animation and overlays (tree_drawer.cpp), its
// fills, effected fills and colours (tree_drawer_fills.cpp), and its drop
// shadow and strokes (tree_drawer_strokes.cpp). Used by drawBlockTree.
#pragma once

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
#include "engine/designblocks/base/origin_relative_world.h"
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
#include "engine/gfx/effects/reduced_picture.h"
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

namespace qor::render::tree_drawing {

using designblocks::SceneEntitiesService;

// The largest side, in pixels, of the raster a fill is run through its
// effects in: only the part of it that is seen is made, but the fill's
// frame is drawn into that part in Cairo's fixed-point coordinates, which
// hold +-2^23 pixels.
inline constexpr float kMaxEffectedFillExtent = float(1 << 22);

// The 2D affine part of a column-major world matrix.
inline gfx::Matrix affinePart(const glm::mat4& m) {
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
  void draw(ecs::Entity block, bool withChildren = true);

  // What drawRoot(root) draws, with the options of an outline tracing
  // (exporting, the root without its stroke and drop shadow), as an area in
  // world coordinates where that is all it draws: its shape filled with a
  // solid colour, or nothing (solid_fill_area.h). Nothing where the
  // drawing holds more than that, which only its pixels tell.
  std::optional<gfx::Path> solidFillArea(ecs::Entity root);

 private:
  // What a block draws as its own content.
  enum class OwnContent { Text, PageBorder, PageMarginFill, CutoutLine, FillAndStroke };

  OwnContent ownContentOf(ecs::Entity block) const;

  // Where the block's animated state comes from: the animation system's
  // results in frames, the block's playback time in an export that plays
  // animations, none in another export.
  BlockAnimationSource animationSource() const;

  // Whether the block's blend mode blends it with what lies under it.
  bool blendsWithWhatIsUnder(ecs::Entity block, types::BlendMode blend) const;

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

  bool effectsApply(BlockGeometry& geometry);

  // Whether the block goes onto the page as the picture of its blend: the
  // canvas (a document's page) does not blend it as a raster does (and the
  // exported block itself blends with nothing).
  bool drawsAsPicture(ecs::Entity block, types::BlendMode blend) const {
    if (block == root_) return false;
    const auto blender = blenderForMode(blend);
    return blender != nullptr && !canvas_.blends(*blender);
  }

  // The block drawn as the picture of its blend with what lies under it
  // (blended_picture.h): the block alone, and the layer it is drawn into (the
  // nearest block above it with a layer of its own, else the whole drawing)
  // up to the block, each drawn again into a raster as a raster export draws
  // it. False, with nothing drawn, where no picture can be made.
  bool drawBlendedBlock(ecs::Entity block, const gfx::Matrix& adjust);

  float rasterDensity() const {
    return std::isfinite(options_.rasterDensity) && options_.rasterDensity > 0.0f ? options_.rasterDensity : 1.0f;
  }

  // Whether blocks are drawn without their error and loading overlays.
  bool withoutOverlays() const { return options_.exporting || !options_.statusOverlays; }

  // The layer of the block's opacity, blend mode or animated blur. A plain
  // shape drawn without a blur gets a layer only as large as its drawing
  // reaches; any other block a layer over the whole clip.
  void openLayer(BlockGeometry& geometry, float opacity, std::optional<types::BlendMode> blend, float blurSigma,
                 bool leaf, const gfx::Matrix& local);

  // The block's world matrix without its animations, relative to the
  // drawing's world origin (identity without one).
  gfx::Matrix restWorldOf(ecs::Entity block) const {
    return affinePart(glm::mat4(scene::worldFromOrigin(entities_.registry, block, options_.worldOrigin)));
  }

  // The world matrix the block is drawn with, the moves of its animated
  // ancestors included: in frames the animated one the animation system
  // wrote, in exports the block's own with its animated position, rotation
  // and scale.
  gfx::Matrix drawnWorldOf(ecs::Entity block, const designblocks::DesignBlockFrame* frame,
                           const std::optional<animation::AnimatedBlockState>& animated) const;

  static glm::vec2 animatedSize(const designblocks::DesignBlockFrame& frame,
                                const animation::AnimatedBlockState& state) {
    if (std::isfinite(state.size.x) && std::isfinite(state.size.y)) return state.size;
    return {frame.dimensions.x, frame.dimensions.y};
  }

  // The part of the block's visual bounds (its frame grown by its visual
  // outsets) that `fractions` (x, y, width, height) name, in the block's
  // units.
  gfx::Rect visualPart(ecs::Entity block, glm::vec2 size, const std::array<float, 4>& fractions) const;

  // A placeholder's button over everything the block draws; text blocks
  // show none.
  void drawPlaceholderButtonOn(ecs::Entity block, const gfx::Matrix& drawnWorld);

  // The solid rectangle a block swipe animation moves across a block, over
  // everything the block draws. Text blocks draw theirs with their glyphs;
  // groups, pages' scenes and blocks without a frame have none.
  void drawBlockSwipe(ecs::Entity block, glm::vec2 size, const gfx::Matrix& drawnWorld);

  // The block's world matrix with its animated position (moved in its
  // parent's space), rotation and scale (both about the frame's centre) in
  // place of its own; nothing when that is not finite.
  std::optional<gfx::Matrix> animatedWorld(ecs::Entity block, const designblocks::DesignBlockFrame& frame,
                                           const gfx::Matrix& world, const animation::AnimatedBlockState& state) const;

  bool isDrawn(ecs::Entity block) const;

  bool isGroup(ecs::Entity block) const {
    const auto* type = entities_.registry.tryGet<designblocks::DesignBlockType>(block);
    return type != nullptr && type->key == designblocks::kGroupTypeKey;
  }

  // Always-on-bottom children first, then the ordinary ones, then the
  // always-on-top ones, each set in list order.
  std::vector<ecs::Entity> stackingOrder(const std::vector<ecs::Entity>& children) const;

  // The shape block's outline for the frame; the frame's rectangle for a
  // block without a shape block (pages).
  gfx::Path outline(ecs::Entity block, glm::vec2 size);

  // A failed block's veil in place of its content, a loading block's
  // overlay over it.
  void drawWithOverlays(BlockGeometry& geometry, const gfx::Matrix& local);

  void drawOwnContent(BlockGeometry& geometry, const gfx::Matrix& local);

  // The block's own content, with its error and loading overlays where
  // they are shown.
  void drawContent(BlockGeometry& geometry, const gfx::Matrix& local);

  // The clip of an animation that shows only a part of the block's visual
  // bounds (`clipRect`, fractions as visualPart takes them), left on the
  // canvas for the rest of the block's drawing; none for the whole.
  void clipToAnimatedPart(ecs::Entity block, glm::vec2 size, const std::array<float, 4>& clipRect,
                          const gfx::Matrix& local);

  // The children in stacking order, clipped to the block's content region
  // where a framed block (not a scene) clips them; the clip stays on the
  // canvas for the caller to restore.
  void drawChildren(BlockGeometry& geometry, const gfx::Matrix& local, bool framed,
                    const std::vector<ecs::Entity>& children);

  // Where a clipping block confines its children: its frame; an exported
  // page's content region (its bleed, when it has one).
  gfx::Rect contentRegion(BlockGeometry& geometry);

  // The fill inside the outline, under the canvas's current matrix.
  void drawFill(gfx::Canvas& canvas, ecs::Entity block, ecs::Entity fill, const gfx::Path& path, glm::vec2 size);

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
                        const gfx::Matrix& local, bool effected);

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
  gfx::FilterRect shownRasterPixels(const gfx::Matrix& local, glm::vec2 toRaster, glm::ivec2 extent) const;

  // The cells of the fill's raster of `extent` pixels that `input` names,
  // drawn at 1 / cell of its resolution; nothing when the memory cannot be
  // had.
  std::optional<gfx::ReducedPicture> drawFillCells(ecs::Entity block, ecs::Entity fill, const gfx::Path& path,
                                                   glm::vec2 size, glm::ivec2 extent,
                                                   const designblocks::BlockEffectRun::InputWithCells& input);

  // A linear gradient fill as the picture of one row (or column) of pixels
  // along its axis, at the device's resolution times `density`, turned
  // with the axis, stretched over the frame and clipped to the shape;
  // false, with nothing drawn, for other fills.
  bool drawGradientStrip(ecs::Entity fill, const gfx::Path& path, glm::vec2 size, const gfx::Matrix& local,
                         float density);

  // The LUT tables of effects from the image cache with their load states,
  // kept for the rest of the drawing.
  designblocks::EffectImageLookup lookupEffectImage();

  // The approximations of the scene's spot colours, for effect shaders.
  designblocks::EffectSpotColorLookup effectSpotColors() const { return spotColorLookup(spots_); }

  // A colour as the pass paints it: white in place of the masked colour;
  // on a canvas with ink colours a spot colour (and with device CMYK a
  // CMYK colour) in the key colour of its ink, overprinting or not (and as
  // an underlayer prints it; an underlayer that prints no ink is
  // transparent).
  gfx::Color4f paintColor(gfx::Canvas& canvas, const types::Color& color, bool overprint = false,
                          bool underlayer = false) const;

  // An underlayer's fill of `color` on a PDF's page: its outline held for
  // the document's rewrite of its inks (gfx/pdf/held_fill.h) and its
  // stand-in drawn in the key of its own. False where the canvas has no
  // inks, the colour prints in none, or the path cannot be held: the fill
  // is then drawn as any other.
  // `tolerance` is how far its points may move where they are written.
  bool drawHeldFill(gfx::Canvas& canvas, const types::Color& color, bool overprint, const gfx::Path& path,
                    float tolerance, gfx::Paint& paint) const;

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
                        glm::vec2 size);

  void drawStroke(ecs::Entity block, const gfx::Path& path, const types::Stroke& stroke) {
    strokeOnto(canvas_, path, stroke, paintColor(canvas_, stroke.color, overprintOf(block).stroke));
  }

  // A line whose fill is not a solid colour (a gradient) paints its stroke
  // with the fill's shader and has no fill area; false for any other block,
  // which is then drawn as usual.
  bool drawLineWithFillShader(ecs::Entity block, ecs::Entity fill, const gfx::Path& path, const types::Stroke& stroke,
                              glm::vec2 size);

  void strokeOnto(gfx::Canvas& canvas, const gfx::Path& path, const types::Stroke& stroke, const gfx::Color4f& color) {
    strokeWith(canvas, path, stroke, gfx::Paint(color));
  }

  // The stroke drawn with `paint`'s colour or shader.
  void strokeWith(gfx::Canvas& canvas, const gfx::Path& path, const types::Stroke& stroke, gfx::Paint paint);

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

}  // namespace qor::render::tree_drawing
