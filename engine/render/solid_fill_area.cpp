/*
 * Reads a block's drawn area without rasterizing it, by checking that its drawing amounts to one
 * outline filled with one solid colour. There are three outcomes: a path with the outline, an
 * empty path for a block that draws nothing, and nullopt where its pixels have to be consulted.
 * SolidFillAreas holds the canvas and the origin and makes a new TreeDrawer for each call, so no
 * drawer state carries over between blocks.
 */
#include "engine/render/solid_fill_area.h"

#include "engine/render/tree_drawer.h"

namespace qor::render {

namespace tree_drawing {

// Each step follows draw() and drawOwnContent() for the root of such a
// drawing; anything they would draw besides a solid fill of the shape ends
// the reading.
std::optional<gfx::Path> TreeDrawer::solidFillArea(ecs::Entity block) {
  root_ = block;
  const auto& registry = entities_.registry;
  if (!registry.valid(block) || !isDrawn(block)) return gfx::Path();
  const auto* frame = registry.tryGet<designblocks::DesignBlockFrame>(block);
  if (frame == nullptr || registry.allOf<scene::SceneTag>(block) || isGroup(block)) return std::nullopt;
  if (const auto* children = registry.tryGet<scene::Children>(block); children != nullptr && !children->value.empty()) {
    return std::nullopt;
  }
  const BlockAnimationSource source = animationSource();
  // Declared outside the condition so that it lives until the function returns, past the reading
  // of the state below.
  std::optional<AnimationResultsRestore> restoreAnimationResults;
  if (source == BlockAnimationSource::PlaybackTime) restoreAnimationResults.emplace(entities_.registry, block);
  const BlockDrawingState state = blockDrawingState(services_, block, source);
  if (state.animated) return std::nullopt;
  // Written as a negated comparison so that a NaN opacity also counts as drawing nothing.
  if (!(state.opacity > 0.0f)) return gfx::Path();
  if (ownContentOf(block) != OwnContent::FillAndStroke || registry.allOf<designblocks::Page>(block)) {
    return std::nullopt;
  }
  const glm::vec2 size(frame->dimensions.x, frame->dimensions.y);
  if (!(std::isfinite(size.x) && std::isfinite(size.y))) return gfx::Path();
  const auto* stroke = registry.tryGet<types::Stroke>(block);
  // With rootWithoutStroke set, as of() does, a visible stroke is ignored; otherwise it ends the
  // reading, since it would paint outside the fill.
  if (!options_.rootWithoutStroke && stroke != nullptr && stroke->enabled && stroke->width > 0.0f) {
    return std::nullopt;
  }
  const auto* fill = registry.tryGet<designblocks::Fill>(block);
  if (fill == nullptr || !fill->enabled || !registry.valid(fill->value)) return gfx::Path();
  if (!isSolidColorFill(fill->value)) return std::nullopt;
  BlockGeometry geometry{block, size, std::nullopt, std::nullopt};
  if (effectsApply(geometry)) return std::nullopt;
  // The alpha test below caps opacity at 1: alpha 0.01 at opacity 0.3 gives 0.003, under 1/255
  // (about 0.0039), so the answer is nullopt, not an empty path. NaN fails it too.
  const auto paint = makeFillPaint(entities_, spots_, fill->value, size);
  // A fill of less than a level of alpha may draw no pixel at all.
  if (!paint || paint->shader() || paint->blender() || !(paint->alphaf() * std::min(state.opacity, 1.0f) >= 1.0f / 255.0f)) {
    return std::nullopt;
  }
  gfx::Path area = outlineOf(geometry);
  area.transform(restWorldOf(block).toGlm());
  return area;
}

}  // namespace tree_drawing

SolidFillAreas::SolidFillAreas(core::ServiceRegistry& services, ecs::Entity origin)
    : services_(services), origin_(origin), surface_(gfx::Surface::makeRaster(1, 1)) {}

// Defined here because the header only forward-declares gfx::Surface, and unique_ptr needs the
// complete type to delete it.
SolidFillAreas::~SolidFillAreas() = default;

std::optional<gfx::Path> SolidFillAreas::of(ecs::Entity block) {
  // A surface that could not be made gives nullopt, the same answer as for a block whose pixels
  // must be traced.
  if (!surface_ || surface_->getCanvas() == nullptr) return std::nullopt;
  BlockDrawOptions options;
  options.exporting = true;
  options.rootWithoutStroke = true;
  options.worldOrigin = origin_;
  return tree_drawing::TreeDrawer(services_, *surface_->getCanvas(), options).solidFillArea(block);
}

}  // namespace qor::render
