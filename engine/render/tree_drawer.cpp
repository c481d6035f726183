/*
 * Paints a block tree onto a canvas, depth first. For each block, draw settles its state, matrix
 * and size, opens a layer or hands the block to drawBlendedBlock, paints the block's own content
 * and then calls itself for the children in stacking order. One BlockGeometry travels through
 * these steps, so the outline and the answer about effects are worked out at most once per drawing
 * of a block. worldAdjust_ and layers_ describe the ancestors of the block at hand, so draw must
 * put both back before it returns. drawBlendedBlock runs further drawers on rasters, steered by
 * stopBefore_ and withoutLayerOf_, to get the block and what lies under it.
 */
#include "engine/render/tree_drawer.h"

namespace qor::render::tree_drawing {

void TreeDrawer::draw(ecs::Entity block, bool withChildren) {
  const auto& registry = entities_.registry;
  if (stopped_ || !registry.valid(block) || !isDrawn(block)) return;
  // Reached in a backdrop drawing. Once stopped_ is set, every further call of draw returns at
  // once, so later siblings are left out while the callers above still unwind and close their
  // layers.
  if (block == stopBefore_) {
    stopped_ = true;
    return;
  }
  const auto* frame = registry.tryGet<designblocks::DesignBlockFrame>(block);
  const bool isScene = registry.allOf<scene::SceneTag>(block);
  const BlockAnimationSource source = animationSource();
  // Exports leave the animation results as they found them.
  std::optional<AnimationResultsRestore> restoreAnimationResults;
  if (source == BlockAnimationSource::PlaybackTime && frame != nullptr && !isScene) {
    // Created before blockDrawingState is asked for the playback time, and kept until draw
    // returns, so it spans the children and the early returns as well.
    restoreAnimationResults.emplace(entities_.registry, block);
  }
  const BlockDrawingState state = blockDrawingState(services_, block, source);
  const std::optional<animation::AnimatedBlockState>& animated = state.animated;
  const float opacity = state.opacity;
  // The negated comparison makes a NaN opacity count as hidden too. The return leaves out the
  // children along with the block.
  if (!(opacity > 0.0f)) {
    // A block swipe still covers a block that its animation hides.
    if (animated) drawBlockSwipe(block, animatedSize(*frame, *animated), drawnWorldOf(block, frame, animated));
    return;
  }
  const bool group = isGroup(block);
  const types::BlendMode blend = state.blend;
  // openLayer, clipToAnimatedPart and drawChildren leave one or more saves open on the canvas.
  // Going back to this count at the end closes them all, whichever of them ran, and composites the
  // layer.
  const int saveCount = canvas_.getSaveCount();
  const gfx::Matrix savedAdjust = worldAdjust_;
  // A group composites its children as one picture; any other block only
  // needs a layer of its own where its opacity, blend mode or animated
  // blur applies.
  const bool blends = blendsWithWhatIsUnder(block, blend);
  // A sigma that is not finite counts as no blur, so it neither forces a layer nor reaches the
  // blur filter.
  const float blurSigma = animated && std::isfinite(animated->blurSigma) ? animated->blurSigma : 0.0f;
  glm::vec2 size = frame ? glm::vec2(frame->dimensions.x, frame->dimensions.y) : glm::vec2(0.0f);
  const gfx::Matrix drawnWorld = drawnWorldOf(block, frame, animated);
  if (animated) {
    // Children move with their animated parent (frames read the animated
    // world matrices of the children themselves).
    if (options_.exporting) {
      // drawnWorld already holds the old adjustment, so the new one replaces it instead of being
      // multiplied onto it. With a parent at rest at x = 10 but drawn at x = 30, the adjustment is
      // a shift by 20, and a child resting at x = 15 is drawn at 35. Where the rest matrix has no
      // inverse, the children keep the adjustment of the ancestors.
      if (auto inverse = restWorldOf(block).invert()) worldAdjust_ = drawnWorld * *inverse;
    }
    size = animatedSize(*frame, *animated);
  }
  const gfx::Matrix local = options_.worldToDevice * drawnWorld;
  const auto* children = registry.tryGet<scene::Children>(block);
  const bool drawsChildren = withChildren && children != nullptr && !children->value.empty();
  const bool drawsOwnContent = !group && !isScene && frame != nullptr;
  // Built after size has taken its animated value, because the outline and the effects answer are
  // kept for this size and not worked out again.
  BlockGeometry geometry{block, size, std::nullopt, std::nullopt};
  bool layered = false;
  // An opaque, unblurred block in Normal mode needs no layer. withoutLayerOf_ names the block
  // whose open layer receives the finished picture: that layer applies the opacity, blend and
  // blur, so applying them in the backdrop as well would count them twice.
  if ((opacity < 1.0f || blends || blurSigma > 0.0f) && block != withoutLayerOf_) {
    // The replay calls draw on this block again, which works out its animation and children anew,
    // so it gets the adjustment from before this block's own move. Nothing has been saved on the
    // canvas yet, so success needs no restore; on failure the block goes on to an ordinary layer
    // with its blend mode.
    if (blends && drawsAsPicture(block, blend) && drawBlendedBlock(block, savedAdjust)) {
      worldAdjust_ = savedAdjust;
      return;
    }
    openLayer(geometry, opacity, blends ? std::optional(blend) : std::nullopt, blurSigma,
              drawsOwnContent && !drawsChildren, local);
    // The entry keeps the adjustment from before this block's animation, since a backdrop replay
    // starts by drawing this block and adds the animation itself.
    layers_.push_back({block, savedAdjust});
    layered = true;
  }
  // Set after the layer is opened, so the content and the children are cut first and the layer's
  // blur and opacity work on what remains.
  if (animated) clipToAnimatedPart(block, size, animated->clipRect, local);
  if (drawsOwnContent) drawContent(geometry, local);
  if (drawsChildren) drawChildren(geometry, local, !isScene && frame != nullptr, children->value);
  worldAdjust_ = savedAdjust;
  if (layered) layers_.pop_back();
  canvas_.restoreToCount(saveCount);
  // Over the block and outside its opacity layer and clip (unless a
  // backdrop's drawing stopped before this block's end).
  if (animated && !group && !stopped_) drawBlockSwipe(block, size, drawnWorld);
  if (!options_.exporting && !group && !isScene && frame != nullptr) drawPlaceholderButtonOn(block, drawnWorld);
}

BlockAnimationSource TreeDrawer::animationSource() const {
  // Exports show the block as its animations have it at its playback time
  // (none while block animations are off); frames show what the animation
  // system wrote for the current time.
  if (!options_.exporting) return BlockAnimationSource::AnimationSystem;
  return exportAnimates_ ? BlockAnimationSource::PlaybackTime : BlockAnimationSource::None;
}

bool TreeDrawer::blendsWithWhatIsUnder(ecs::Entity block, types::BlendMode blend) const {
  // The exported block blends with nothing under it, so its blend mode
  // draws as Normal: a document canvas would otherwise blend it with its
  // paper, or take the whole drawing as the picture of its blend.
  return blend != types::BlendMode::Normal && blend != types::BlendMode::PassThrough &&
         !(options_.exporting && block == root_);
}

void TreeDrawer::clipToAnimatedPart(ecs::Entity block, glm::vec2 size, const std::array<float, 4>& clipRect,
                                    const gfx::Matrix& local) {
  // The whole range must skip the clip, not clip to the full bounds, which would still cut
  // anything painted beyond them.
  if (clipRect == std::array<float, 4>{0.0f, 0.0f, 1.0f, 1.0f}) return;
  canvas_.save();
  canvas_.setMatrix(local);
  canvas_.clipRect(visualPart(block, size, clipRect), gfx::ClipOp::Intersect, true);
}

void TreeDrawer::drawContent(BlockGeometry& geometry, const gfx::Matrix& local) {
  if (withoutOverlays()) {
    drawOwnContent(geometry, local);
  } else {
    drawWithOverlays(geometry, local);
  }
}

void TreeDrawer::drawChildren(BlockGeometry& geometry, const gfx::Matrix& local, bool framed,
                              const std::vector<ecs::Entity>& children) {
  const auto& registry = entities_.registry;
  const ecs::Entity block = geometry.block;
  // In an export a page clips its children even without ClippedTag; in frames it needs the tag
  // like any other block. A scene, or a block without a frame, comes with framed false and does
  // not clip.
  const bool clips = framed && (registry.allOf<designblocks::ClippedTag>(block) ||
                                (options_.exporting && registry.allOf<designblocks::PageTag>(block)));
  if (clips) {
    canvas_.save();
    canvas_.setMatrix(local);
    canvas_.clipRect(contentRegion(geometry), gfx::ClipOp::Intersect, true);
  }
  // A copy: drawing never edits the tree, but the list must not move
  // under the walk.
  const std::vector<ecs::Entity> ordered = stackingOrder(children);
  // The recursion goes one draw deeper for each level of nesting, so each child's call runs
  // through withStackRoom.
  for (const ecs::Entity child : ordered) {
    // A page's decorations are drawn by the frame after its content.
    if (!registry.allOf<designblocks::PageDecorationTag>(child)) utils::withStackRoom([&] { draw(child); });
  }
}

TreeDrawer::OwnContent TreeDrawer::ownContentOf(ecs::Entity block) const {
  const auto& registry = entities_.registry;
  // A text block's fill and stroke colour its glyphs, not its frame.
  if (registry.allOf<designblocks::Text>(block)) return OwnContent::Text;
  // The first component found decides, so the order of these tests is their precedence: a block
  // with both SolidBorderProps and Cutout is a PageBorder. A block with none of them falls through
  // to FillAndStroke, even if it has neither fill nor stroke.
  if (registry.allOf<designblocks::SolidBorderProps>(block)) return OwnContent::PageBorder;
  if (registry.allOf<designblocks::SolidColorFillProps>(block)) return OwnContent::PageMarginFill;
  if (registry.allOf<designblocks::Cutout>(block)) return OwnContent::CutoutLine;
  return OwnContent::FillAndStroke;
}

bool TreeDrawer::effectsApply(BlockGeometry& geometry) {
  // An empty optional means not asked yet, so a false answer is kept as well. geometry.size must
  // not change after the first call.
  if (!geometry.effectsApply) {
    geometry.effectsApply = designblocks::blockEffectsApply(services_, geometry.block, geometry.size);
  }
  return *geometry.effectsApply;
}

bool TreeDrawer::drawBlendedBlock(ecs::Entity block, const gfx::Matrix& adjust) {
  const bool inLayer = !layers_.empty();
  // The block is not in layers_ yet, so the last entry is its nearest ancestor with a layer. For a
  // blended image in a half-transparent group on a page, the backdrop is what the group has
  // painted so far, without the page under it. With no such ancestor the whole drawing from root_
  // is the backdrop, starting from the identity adjustment.
  const ecs::Entity under = inLayer ? layers_.back().block : root_;
  const gfx::Matrix underAdjust = inLayer ? layers_.back().adjust : gfx::Matrix();
  const auto replay = [&](gfx::Canvas& raster, const gfx::Matrix& toRaster, auto&& drawWith) {
    // The drawer keeps a reference to its options, so this copy must be declared before the drawer
    // and outlive it.
    BlockDrawOptions options = options_;
    // The raster mapping is applied after the device mapping. With a device scale of 2 and a
    // raster that starts at device x = 100, world x = 80 becomes device 160 and raster 60.
    options.worldToDevice = toRaster * options_.worldToDevice;
    options.rasterDensity = 1.0f;
    options.rasterizeFills = false;
    options.pdfPage = false;
    options.fullResolutionPictures = false;
    TreeDrawer drawer(services_, raster, options);
    // Set by hand, with draw called below in place of drawRoot, which would make the replayed
    // block the root and give it the root's exceptions for blend mode and stroke.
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
          // With children A, B and C in stacking order and B blended, this pass paints A and
          // stops. Each picture therefore draws its backdrop over again.
          drawer.stopBefore_ = block;
          if (inLayer) drawer.withoutLayerOf_ = under;
          drawer.worldAdjust_ = underAdjust;
          drawer.draw(under);
        });
      });
}

void TreeDrawer::openLayer(BlockGeometry& geometry, float opacity, std::optional<types::BlendMode> blend,
                           float blurSigma, bool leaf, const gfx::Matrix& local) {
  gfx::Paint layer;
  // Opacity is above zero here, since draw returns earlier otherwise. It may exceed 1 when the
  // layer was opened for a blend or a blur, hence the cap.
  layer.setAlphaf(std::min(opacity, 1.0f));
  if (blend) layer.setBlender(blenderForMode(*blend));
  if (blurSigma > 0.0f) {
    // The filter works in device pixels: a sigma of 4 at a device scale of 2 becomes 8.
    const float sigma = blurSigma * options_.worldToDevice.maxScale();
    layer.setImageFilter(gfx::BlurImageFilter::make(sigma, sigma, gfx::TileMode::Mirror));
  }
  // Every blend mode leaves what lies under a transparent pixel as it is,
  // so a blended leaf's layer needs no more room than a translucent one's
  // (a layer over the whole clip blended each of its pixels).
  std::optional<gfx::Rect> bounds;
  // Tight bounds are tried for a plain fill and stroke alone, as a blur, overlays, effects or
  // children can reach past the outline. The answers fetched here stay in geometry and serve
  // drawOwnContent later.
  if (leaf && !(blurSigma > 0.0f) && withoutOverlays() &&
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

gfx::Matrix TreeDrawer::drawnWorldOf(ecs::Entity block, const designblocks::DesignBlockFrame* frame,
                                     const std::optional<animation::AnimatedBlockState>& animated) const {
  if (!options_.exporting) {
    // The matrix written for frames already includes the moves of animated ancestors, and draw
    // changes worldAdjust_ in exports alone, so the moves are not applied twice. A block without
    // such a matrix is drawn at the identity.
    const glm::mat4* drawn = editor::drawnWorldMatrix(entities_.registry, block);
    return worldAdjust_ * (drawn != nullptr ? affinePart(*drawn) : gfx::Matrix());
  }
  const gfx::Matrix world = restWorldOf(block);
  if (animated && frame != nullptr) {
    // Where no usable animated matrix comes back, the block is drawn at its rest position below.
    if (auto moved = animatedWorld(block, *frame, world, *animated)) return worldAdjust_ * *moved;
  }
  return worldAdjust_ * world;
}

gfx::Rect TreeDrawer::visualPart(ecs::Entity block, glm::vec2 size, const std::array<float, 4>& fractions) const {
  const designblocks::VisualOutsets outsets = designblocks::DesignBlockUtils::getVisualOutsets(block, entities_);
  const glm::vec2 total = outsets.leading + size + outsets.trailing;
  // Fractions count from the outer edge of the outsets, while block coordinates start at the
  // frame, hence the subtraction. With a width of 100 and outsets of 10 on both sides the total is
  // 120, so a left of 0.5 and a width of 0.5 give 60 - 10 = 50 to 50 + 60 = 110.
  const float left = fractions[0] * total.x - outsets.leading.x;
  const float top = fractions[1] * total.y - outsets.leading.y;
  return gfx::Rect{left, top, left + fractions[2] * total.x, top + fractions[3] * total.y};
}

void TreeDrawer::drawPlaceholderButtonOn(ecs::Entity block, const gfx::Matrix& drawnWorld) {
  if (entities_.registry.allOf<designblocks::Text>(block)) return;
  const auto button = placeholderButtonOf(services_, block);
  if (!button) return;
  const int saved = canvas_.save();
  canvas_.setMatrix(options_.worldToDevice * drawnWorld);
  drawPlaceholderButton(canvas_, *button);
  canvas_.restoreToCount(saved);
}

void TreeDrawer::drawBlockSwipe(ecs::Entity block, glm::vec2 size, const gfx::Matrix& drawnWorld) {
  const auto& registry = entities_.registry;
  // Read from the registry and not from the state draw holds, so this must run while the results
  // for the drawn time are still there.
  const auto* overrides = registry.tryGet<animation::AnimationOverrides>(block);
  if (overrides == nullptr || !overrides->blockSwipe || registry.allOf<designblocks::Text>(block) ||
      registry.allOf<scene::SceneTag>(block) || isGroup(block)) {
    return;
  }
  const gfx::Rect rect = visualPart(block, size, overrides->blockSwipe->rect);
  // A swipe whose width or height fraction is 0 covers nothing.
  if (rect.isEmpty()) return;
  gfx::Paint paint(paintColor(canvas_, overrides->blockSwipe->color));
  paint.setAntiAlias(true);
  const int saved = canvas_.save();
  canvas_.setMatrix(options_.worldToDevice * drawnWorld);
  canvas_.drawRect(rect, paint);
  canvas_.restoreToCount(saved);
}

std::optional<gfx::Matrix> TreeDrawer::animatedWorld(ecs::Entity block, const designblocks::DesignBlockFrame& frame,
                                                     const gfx::Matrix& world,
                                                     const animation::AnimatedBlockState& state) const {
  const auto& registry = entities_.registry;
  gfx::Matrix parentWorld;
  // Without a valid parent parentWorld stays the identity, and the move below is taken in world
  // space.
  if (const auto* parent = registry.tryGet<scene::Parent>(block); parent != nullptr && registry.valid(parent->value)) {
    parentWorld = restWorldOf(parent->value);
  }
  const auto parentInverse = parentWorld.invert();
  // A parent squashed to zero scale has no space to move the block in.
  if (!parentInverse) return std::nullopt;
  const glm::vec3 baseScale = registry.allOf<scene::Scale>(block) ? registry.get<scene::Scale>(block).value
                                                                  : glm::vec3(1.0f);
  const float baseRotation =
      registry.allOf<scene::EulerRotation>(block) ? registry.get<scene::EulerRotation>(block).value.z : 0.0f;
  // The rest matrix already holds the base rotation, so only the difference is added. A base of
  // 0.5 and an animated 0.8 radians leave a turn of 0.3, about 17.2 degrees once converted for
  // rotate.
  const float turn = state.rotation ? *state.rotation - baseRotation : 0.0f;
  // A ratio for the same reason: a base scale of 2 animated to 3 needs a factor of 1.5. A base of
  // 0 would divide by zero, so the animated scale is then used as it is.
  const float scaleX = baseScale.x != 0.0f ? state.scale.x / baseScale.x : state.scale.x;
  const float scaleY = baseScale.y != 0.0f ? state.scale.y / baseScale.y : state.scale.y;
  const glm::vec2 move = state.position - glm::vec2(frame.origin.x, frame.origin.y);
  const glm::vec2 centre = glm::vec2(frame.dimensions.x, frame.dimensions.y) * 0.5f;
  // Read from right to left: scale and turn about the frame's centre, place with the rest matrix,
  // go into the parent's space, move there, and come back to the world. A move of 10 along x under
  // a parent turned by a quarter thus follows the parent's x axis. Changing the order would swing
  // the block about its corner or move it along the wrong axis.
  const gfx::Matrix result = parentWorld * gfx::Matrix::translate(move.x, move.y) * *parentInverse * world *
                             gfx::Matrix::translate(centre.x, centre.y) *
                             gfx::Matrix::rotate(turn * 180.0f / std::numbers::pi_v<float>) *
                             gfx::Matrix::scale(scaleX, scaleY) * gfx::Matrix::translate(-centre.x, -centre.y);
  if (!result.isFinite()) return std::nullopt;
  return result;
}

// A false answer drops the whole subtree, because draw returns before it reaches the children.
bool TreeDrawer::isDrawn(ecs::Entity block) const {
  const auto& registry = entities_.registry;
  if (registry.allOf<designblocks::HiddenTag>(block)) return false;
  if (registry.allOf<designblocks::ExcludedInCurrentPlaybackFrameTag>(block)) return false;
  if (options_.exporting) {
    // The page's borders and margin tint are for editing only.
    if (registry.allOf<designblocks::PageDecorationTag>(block)) return false;
    // A block without CommonDesignBlockProps counts as exportable.
    if (const auto* common = registry.tryGet<designblocks::CommonDesignBlockProps>(block);
        common && !common->exportable) {
      return false;
    }
  }
  return true;
}

std::vector<ecs::Entity> TreeDrawer::stackingOrder(const std::vector<ecs::Entity>& children) const {
  std::vector<ecs::Entity> bottom;
  std::vector<ecs::Entity> middle;
  std::vector<ecs::Entity> top;
  for (const ecs::Entity child : children) {
    const auto* common = entities_.registry.tryGet<designblocks::CommonDesignBlockProps>(child);
    // Tested first, so a child with both flags goes on top. Children A, B (top), C (bottom) and D
    // come out as C, A, D, B.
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

gfx::Path TreeDrawer::outline(ecs::Entity block, glm::vec2 size) {
  auto& registry = entities_.registry;
  const auto* shape = registry.tryGet<designblocks::DesignBlockShape>(block);
  if (shape == nullptr || !registry.valid(shape->value)) {
    gfx::Path rect;
    rect.addRect(gfx::Rect{0.0f, 0.0f, size.x, size.y});
    return rect;
  }
  // The path is made from a local frame and cache, so a block animated to another size gets an
  // outline for that size without its own frame being changed.
  designblocks::DesignBlockFrame frame;
  frame.dimensions = {size.x, size.y, 0.0f};
  designblocks::CachedShapePath cache;
  // An underlayer's outline is stored with the key its path data holds
  // when it is made (export/underlayer.h): its shape takes it as it is
  // where it still matches.
  if (registry.allOf<designblocks::UnderlayerTag>(block)) {
    if (const auto* stored = registry.tryGet<designblocks::CachedShapePath>(block)) cache = *stored;
  }
  services_.get<designblocks::DesignBlocksRegistry>()
      .getOf(entities_, shape->value)
      .updateShapePath(services_, shape->value, designblocks::ShapePathRequest{frame, cache});
  // A shape that yields no path gives an empty one, and drawOwnContent then paints nothing.
  return cache.path ? *cache.path : gfx::Path{};
}

void TreeDrawer::drawWithOverlays(BlockGeometry& geometry, const gfx::Matrix& local) {
  const ecs::Entity block = geometry.block;
  const glm::vec2 size = geometry.size;
  const auto error = designblocks::DesignBlockUtils::getBlockError(entities_, block);
  // The content goes first so that the loading overlay lies over it; with an error it is left out
  // and the error overlay takes its place.
  if (!error) drawOwnContent(geometry, local);
  if (!(std::isfinite(size.x) && std::isfinite(size.y))) return;
  if (isBlockOverlayDisabled(entities_, block)) return;
  // drawOwnContent can return before it sets a matrix, so the overlays set theirs here.
  canvas_.setMatrix(local);
  if (error) {
    drawErrorOverlay(services_, canvas_, size, *error, options_.pixelRatio);
    return;
  }
  if (!designblocks::DesignBlockUtils::getBlockPendingProgress(entities_, block)) return;
  drawPendingOverlay(entities_, canvas_, block, size, &outlineOf(geometry), options_.elapsedSeconds);
}

void TreeDrawer::drawOwnContent(BlockGeometry& geometry, const gfx::Matrix& local) {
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
  // A stroke of zero or NaN width counts as none, which also keeps it out of the drop shadow.
  const bool strokes = stroke != nullptr && stroke->enabled && stroke->width > 0.0f &&
                       !(options_.rootWithoutStroke && block == root_);
  // A placeholder may show its overlay lines without fill or stroke.
  const bool placeholder =
      !options_.exporting && registry.allOf<designblocks::IsPlaceholderTag>(placeholderRootOf(registry, block));
  if (!fills && !strokes && !placeholder) return;
  // A copy, because a page may swap it for its bleed rectangle below while the outline kept in
  // geometry has to stay as it is.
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
  // Painted first so that it lies under fill and stroke, and before the line case below, which
  // returns early. A null entity or a null stroke tells it which of the two is not drawn.
  drawDropShadowOf(block, path, fills ? fill->value : ecs::nullEntity, strokes ? stroke : nullptr, size);
  if (fills && strokes && drawLineWithFillShader(block, fill->value, path, *stroke, size)) return;
  if (fills) {
    // Two cases take the route through a raster: effects that apply, or rasterizeFills for a fill
    // that needs it. With rasterizeFills on and no effects, a solid colour still goes to drawFill,
    // as does an opaque radial gradient, while a linear gradient goes to drawEffectedFill with
    // effected false.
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
  // strokePath holds something for a rectangular page alone; when it is empty the stroke follows
  // the same path as the fill. The stroke comes last and lies over the fill and the placeholder
  // lines.
  if (strokes) drawStroke(block, strokePath.isEmpty() ? path : strokePath, *stroke);
}

}  // namespace qor::render::tree_drawing
