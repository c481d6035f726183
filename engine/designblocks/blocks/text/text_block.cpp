#include "engine/designblocks/blocks/text/text_block.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/legacy/legacy_blocks.h"
#include "engine/designblocks/blocks/text/caption_fill_sync.h"
#include "engine/designblocks/blocks/text/text_automatic_font_size.h"
#include "engine/designblocks/blocks/text/text_block_layout.h"
#include "engine/designblocks/blocks/text/text_font_size_scaling.h"
#include "engine/designblocks/blocks/text/text_font_state.h"
#include "engine/designblocks/blocks/text/text_on_path.h"
#include "engine/designblocks/blocks/text/text_page_clamp.h"
#include "engine/designblocks/blocks/text/text_restyling.h"
#include "engine/designblocks/blocks/text/text_resolution.h"
#include "engine/designblocks/blocks/text/text_update_marks.h"
#include "engine/designblocks/camera/camera_maths.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/default_stroke.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/laid_out_text_bounds.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_run_props.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/layout/frame_proposal.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/snapping/snapping_components.h"
#include "engine/model/types/component_values.h"
#include "engine/text/font_source.h"
#include "engine/text/font_variation_uri.h"
#include "engine/text/text_service.h"
#include "engine/types/appearance.h"

namespace qor::designblocks {

namespace {

template <typename T>
void addTextDefault(ecs::Registry& reg, Entity entity, T value = T{}) {
  reg.getOrEmplace<T>(entity, std::move(value));
}

// A measured side: NaN and negative sizes count as nothing.
float usableSide(float value) { return std::isfinite(value) && value > 0.0f ? value : 0.0f; }

// How long a unit of the block's x axis is in the world: 1 before the block
// is placed. The length of a turned axis differs from the turn's in its
// last bits; it is taken to 16 bits, which a scale of a few bits keeps
// whatever the turn.
float worldScaleOfXAxis(const scene::LocalToWorld* world) {
  if (world == nullptr) return 1.0f;
  const glm::vec4 axis = world->value * glm::vec4(1, 0, 0, 0);
  const double length = std::hypot(double(axis.x), double(axis.y));
  if (!std::isfinite(length) || length == 0.0) return float(length);
  int exponent = 0;
  const double mantissa = std::frexp(length, &exponent);
  return float(std::ldexp(std::round(std::ldexp(mantissa, 16)), exponent - 16));
}

void scaleBackgroundBox(ecs::Registry& reg, Entity block, float factor) {
  if (!reg.allOf<types::BackgroundColor>(block)) return;
  reg.patch<types::BackgroundColor>(block, [factor](types::BackgroundColor& background) {
    for (float* length : {&background.cornerRadius, &background.paddingLeft, &background.paddingTop,
                          &background.paddingRight, &background.paddingBottom}) {
      *length *= factor;
    }
  });
}

}  // namespace

// The narrowest a text block is measured: 5 device pixels on the screen
// of its scene's camera, so that an empty text can still be seen and
// grabbed. It is the same before the block is placed (the first layout of
// a load) and after, and under any turn: an automatically sized text grows
// from its alignment side, so a width that changed by a rounding would move
// it.
float minimumTextWidth(const SceneEntitiesService& entities, Entity block) {
  const auto& reg = entities.registry;
  const auto* ref = std::as_const(reg).tryGet<scene::SceneRef>(block);
  if (ref == nullptr) return 0.0f;
  const float scale = worldScaleOfXAxis(reg.tryGet<scene::LocalToWorld>(block));
  const Entity camera = DesignBlockUtils::findCameraOfScene(entities, ref->value);
  if (camera == ecs::nullEntity || !reg.valid(camera)) return 0.0f;
  const auto* props = std::as_const(reg).tryGet<Camera>(camera);
  if (props == nullptr) return 0.0f;
  glm::mat4 view(1.0f);
  if (const auto* cameraWorld = std::as_const(reg).tryGet<scene::LocalToWorld>(camera)) view = types::invertTransform(cameraWorld->value);
  const glm::vec4 direction = editor::getCameraProjection(*props) * view * glm::vec4(1, 0, 0, 0);
  const float pixelsPerUnit = std::hypot(direction.x, direction.y) * scale;
  if (!std::isfinite(pixelsPerUnit) || !(pixelsPerUnit > 0.0f)) return 0.0f;
  const float minimum = 5.0f * props->pixelRatio / pixelsPerUnit;
  return std::isfinite(minimum) ? minimum : 0.0f;
}

const std::set<std::string>& captionSyncedPropertyKeys() {
  static const std::set<std::string> keys{
      "backgroundColor/color",
      "backgroundColor/cornerRadius",
      "backgroundColor/enabled",
      "backgroundColor/paddingBottom",
      "backgroundColor/paddingLeft",
      "backgroundColor/paddingRight",
      "backgroundColor/paddingTop",
      "blend/mode",
      "caption/automaticFontSizeEnabled",
      "caption/clipLinesOutsideOfFrame",
      "caption/fontFileUri",
      "caption/fontSize",
      "caption/horizontalAlignment",
      "caption/letterSpacing",
      "caption/lineHeight",
      "caption/maxAutomaticFontSize",
      "caption/minAutomaticFontSize",
      "caption/paragraphSpacing",
      "caption/typeface",
      "caption/useLigatures",
      "caption/useKerning",
      "caption/useContextualLigatures",
      "caption/useDiscretionaryLigatures",
      "caption/verticalAlignment",
      "dropShadow/blurRadius/x",
      "dropShadow/blurRadius/y",
      "dropShadow/clip",
      "dropShadow/color",
      "dropShadow/enabled",
      "dropShadow/offset/x",
      "dropShadow/offset/y",
      "fill/enabled",
      "fill/solid/color",
      "flip/horizontal",
      "flip/vertical",
      "opacity",
      "height",
      "height/mode",
      "position/x",
      "position/x/mode",
      "position/y",
      "position/y/mode",
      "rotation",
      "stroke/color",
      "stroke/cornerGeometry",
      "stroke/enabled",
      "stroke/position",
      "stroke/style",
      "stroke/width",
      "width",
      "width/mode",
  };
  return keys;
}

void TextBlock::addComponents(SceneEntitiesService& entities, Entity block) const {
  auto& reg = entities.registry;
  reg.emplaceOrReplace<DesignBlockKind>(block, DesignBlockKind{"text"});
  addTextDefault<editor::TextEditableTag>(reg, block);
  addTextDefault<CanMeasureTag>(reg, block);
  addTextDefault(reg, block, editor::CornerHandleBehavior{3});
  reg.emplaceOrReplace<editor::EdgeHandleBehavior>(block, editor::EdgeHandleBehavior{1, 1, false});
  // While a font loads the text shows in the font it had before, so the
  // loading look does not darken it.
  addTextDefault<DontDarkenBlockWhilePendingTag>(reg, block);
  reg.emplaceOrReplace<types::FillColor>(block, types::FillColor{});
  addTextDefault(reg, block, Fill{});
  types::BackgroundColor background;
  background.color = types::makeSRGBColor(0.6667f, 0.6667f, 0.6667f, 1.0f);
  addTextDefault(reg, block, background);
  reg.emplaceOrReplace<types::Opacity>(block, types::Opacity{1.0f});
  addTextDefault(reg, block, types::DropShadow{});
  reg.emplaceOrReplace<TimeOffset>(block, TimeOffset{0.0});
  reg.emplaceOrReplace<Duration>(block, Duration{5.0});
  addTextDefault(reg, block, PlaceholderBehavior{});

  const auto* type = std::as_const(reg).tryGet<DesignBlockType>(block);
  if (type == nullptr || type->key != kCaptionBlockKey) return;
  addTextDefault<Caption>(reg, block);
  reg.patch<Text>(block, [](Text& text) {
    text.horizontalAlignment = types::HorizontalTextAlignment::Center;
    text.verticalAlignment = types::VerticalTextAlignment::Top;
    text.clipLinesOutsideOfFrame = false;
  });
  reg.emplaceOrReplace<Duration>(block, Duration{3.0});
  reg.getOrEmplace<CommonDesignBlockProps>(block);
  reg.patch<CommonDesignBlockProps>(block, [](CommonDesignBlockProps& common) { common.alwaysOnTop = true; });
  addTextDefault<snapping::DoNotSnapToTag>(reg, block);
  addTextDefault<SyncPositionInteractionWithSiblingsTag>(reg, block);
  addTextDefault<SyncRotationInteractionWithSiblingsTag>(reg, block);
  addTextDefault<SyncSizeInteractionWithSiblingsTag>(reg, block);
  SyncedProperties sync;
  sync.enabled = true;
  sync.sameBlockTypeOnly = true;
  sync.sameParentOnly = true;
  sync.sameSceneOnly = true;
  sync.sameGroupIdOnly = true;
  sync.groupId = 1;
  sync.outgoing = captionSyncedPropertyKeys();
  sync.incoming = captionSyncedPropertyKeys();
  reg.emplaceOrReplace<SyncedProperties>(block, std::move(sync));
}

void TextBlock::createDefaultRenderBlocks(core::ServiceRegistry& services, Entity block,
                                          RenderBlockCreationContext& context) const {
  auto& entities = services.get<SceneEntitiesService>();
  auto& reg = entities.registry;
  if (context.generateRenderBlock) {
    const Entity fill = context.generateRenderBlock("//velmar.qor/fill/color", block);
    reg.patch<Fill>(block, [fill](Fill& value) { value.value = fill; });
  }
  types::Stroke stroke = createDefaultStroke(entities);
  stroke.width *= 0.5f;
  reg.emplaceOrReplace<types::Stroke>(block, std::move(stroke));
  // All caption fills of a scene share their colour, whichever track they
  // are on.
  const auto* fill = std::as_const(reg).tryGet<Fill>(block);
  if (!reg.allOf<Caption>(block) || fill == nullptr || !reg.valid(fill->value)) return;
  reg.emplaceOrReplace<SyncedProperties>(fill->value, captionFillSync());
}

void TextBlock::applyUniformScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity block,
                                  float factor) const {
  if (!isUsableScale(factor)) return;
  IDesignBlock::applyUniformScale(registry, entities, block, factor);
  auto& reg = entities.registry;
  reg.remove<WasAutoLayoutedTag>(block);
  scaleBackgroundBox(reg, block, factor);
}

void TextBlock::applyScale(DesignBlocksRegistry& registry, SceneEntitiesService& entities, Entity block,
                           float factor) const {
  if (!isUsableScale(factor)) return;
  IDesignBlock::applyScale(registry, entities, block, factor);
  auto& reg = entities.registry;
  scaleTextFontSize(entities, block, factor);
  scaleBackgroundBox(reg, block, factor);
  reg.remove<WasAutoLayoutedTag>(block);
  if (reg.allOf<TextClampedMaxWidth>(block)) {
    reg.patch<TextClampedMaxWidth>(block, [factor](TextClampedMaxWidth& clamp) { clamp.width *= factor; });
  }
}

void TextBlock::collectSnapPoints(SceneEntitiesService& entities, Entity block, const glm::mat4& transform,
                                  std::vector<snapping::SnapPoint>& points) const {
  IDesignBlock::collectSnapPoints(entities, block, transform, points);
  const auto& reg = entities.registry;
  const auto* background = std::as_const(reg).tryGet<types::BackgroundColor>(block);
  if (background == nullptr || !background->enabled) return;
  const bool visible =
      background->color.colorSpace != types::ColorSpace::sRGB || background->color.components.w > 0.0f;
  const glm::vec4 paddings(background->paddingLeft, background->paddingTop, background->paddingRight,
                           background->paddingBottom);
  constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
  const bool padded = std::abs(paddings.x) >= kEpsilon || std::abs(paddings.y) >= kEpsilon ||
                      std::abs(paddings.z) >= kEpsilon || std::abs(paddings.w) >= kEpsilon;
  if (!visible || !padded) return;
  const auto& frame = std::as_const(reg).get<DesignBlockFrame>(block);
  DesignBlockUtils::addFrameSnapPoints(DesignBlockUtils::transformFrameBounds(transform, frame, paddings), points);
}

namespace {

// The runs without their colours.
std::vector<TextRunProps> uncoloured(std::vector<TextRunProps> runs) {
  for (TextRunProps& run : runs) {
    run.color.reset();
    run.textDecorationUnderlineColor.reset();
  }
  return runs;
}

// Whether the two differ in colours at most (of the runs, the fill, the
// background), which layout does not read.
bool sameButColours(const ResolvedTextData& a, const ResolvedTextData& b) {
  return a.text == b.text && a.atomicRanges == b.atomicRanges && a.clipLinesOutsideOfFrame == b.clipLinesOutsideOfFrame &&
         uncoloured(a.runs) == uncoloured(b.runs);
}

bool sameButColours(const Text& a, const Text& b) {
  Text x = a;
  Text y = b;
  x.textRuns = uncoloured(std::move(x.textRuns));
  y.textRuns = uncoloured(std::move(y.textRuns));
  return x == y;
}

// Keeps the laid-out rectangle for the hit test: the layout's y points up,
// so (x, y, w, h) is (x, -(y + h)) to (x + w, -y) in block space. Written
// only when it changed, so a layout that places the text alike rebuilds no
// hit geometry.
void recordLaidOutTextBounds(ecs::Registry& reg, Entity block, const text::ShapedTextBlock& shaped) {
  const LaidOutTextBounds bounds{shaped.offsetX, -(shaped.offsetY + shaped.height), shaped.offsetX + shaped.width,
                                 -shaped.offsetY};
  const auto* kept = std::as_const(reg).tryGet<LaidOutTextBounds>(block);
  if (kept == nullptr || !(*kept == bounds)) reg.emplaceOrReplace<LaidOutTextBounds>(block, bounds);
}

}  // namespace

void TextBlock::update(core::ServiceRegistry& services, Entity block, DesignBlockContext& /*context*/) const {
  auto& entities = services.get<SceneEntitiesService>();
  auto& reg = entities.registry;
  // Nothing the text reads changed since the last update (a whole walk of
  // the tree reaches every block).
  auto* changes = services.getService<TextUpdateMarks>();
  if (changes != nullptr && changes->connectedTo(reg) && !changes->takeUpdateDue(block)) return;
  // New run styles of text calls wait for a pass that is no text call's, which
  // finds the update due again (text_restyling.h).
  if (changes != nullptr && changes->connectedTo(reg) && textWorkWaits(reg, block)) return;
  reg.remove<RestyledByTextCallTag>(block);
  if (reg.allOf<Text, NeedsLegacyFontAssetLookupTag>(block)) {
    if (auto* assets = services.getService<assets::AssetRegistry>()) {
      performLegacyAssetLookups(services, *assets, entities, block);
    }
    // A lookup not yet answered is tried again in the next pass.
    if (changes != nullptr && reg.allOf<NeedsLegacyFontAssetLookupTag>(block)) changes->noteBlock(block);
  }
  const auto* text = std::as_const(reg).tryGet<Text>(block);
  if (text == nullptr) return;
  ResolvedTextData resolved = resolveTextData(services, block);
  // Fonts no text asked for in a while leave the text service's caches.
  if (auto* textService = services.getService<text::ITextService>()) textService->evictUnusedFonts();
  // Text laid out while a font was loading is laid out again once it has
  // loaded (also on the update after the last one loaded).
  const bool fontsPending = textFontsPending(services, *text, resolved);
  // The font sizes and every other typographic prop change the laid-out
  // size too; the last laid-out Text is kept to notice them.
  const auto* previous = std::as_const(reg).tryGet<ResolvedTextData>(block);
  const auto* laidOut = std::as_const(reg).tryGet<LaidOutText>(block);
  const bool textChanged = laidOut == nullptr || laidOut->props != *text;
  const bool waitedForFonts = laidOut != nullptr && laidOut->fontsPending;
  // The camera shows the text at another size: its narrowest width moved.
  const float minimum = minimumTextWidth(entities, block);
  const bool minimumMoved = laidOut != nullptr && laidOut->minimumWidth != minimum;
  const auto* sceneRef = std::as_const(reg).tryGet<scene::SceneRef>(block);
  const Entity sceneOfText = sceneRef != nullptr ? sceneRef->value : ecs::nullEntity;
  const bool sceneMoved = laidOut != nullptr && laidOut->scene != sceneOfText;
  const bool remeasured = fontsPending || waitedForFonts || minimumMoved || sceneMoved;
  if (previous != nullptr && *previous == resolved && !textChanged && !remeasured) return;
  // New colours alone leave the size as it is: the block is drawn anew, not
  // measured and laid out again.
  const bool recolouredOnly = previous != nullptr && laidOut != nullptr && !remeasured &&
                              sameButColours(*previous, resolved) && sameButColours(laidOut->props, *text);
  if (previous == nullptr || *previous != resolved) reg.emplaceOrReplace<ResolvedTextData>(block, std::move(resolved));
  reg.emplaceOrReplace<LaidOutText>(block, LaidOutText{*text, fontsPending, minimum, sceneOfText});
  if (!recolouredOnly) addTextDefault<layout::NeedsLayoutTag>(reg, block);
}

glm::vec2 TextBlock::measure(core::ServiceRegistry& services, Entity block, glm::vec2 available,
                             layout::MeasureMode widthMode, layout::MeasureMode /*heightMode*/) const {
  auto& entities = services.get<SceneEntitiesService>();
  auto& reg = entities.registry;
  if (!reg.allOf<Text>(block)) return {0.0f, 0.0f};
  const bool boundedWidth = widthMode != layout::MeasureMode::Undefined && std::isfinite(available.x);
  float width = boundedWidth ? std::max(available.x, 0.0f) : kUnboundedTextSide;
  width = clampTextMeasureWidth(services, block, width);
  TextShapingResult result = shapeTextBlock(services, block, true, width, kUnboundedTextSide);
  // Text that fits on one line needs no clamp while it is edited.
  if (const auto* clamp = std::as_const(reg).tryGet<TextClampedMaxWidth>(block);
      clamp != nullptr && clamp->clamped && reg.allOf<editor::TextIsBeingEditedTag>(block) &&
      result.shaped->lines.size() == 1) {
    reg.remove<TextClampedMaxWidth>(block);
    width = kUnboundedTextSide;
    result = shapeTextBlock(services, block, true, width, kUnboundedTextSide);
  }
  float measuredWidth = widthMode == layout::MeasureMode::Exactly ? width : usableSide(result.shaped->width);
  if (const auto* clamp = std::as_const(reg).tryGet<TextClampedMaxWidth>(block)) measuredWidth = std::max(clamp->width, measuredWidth);
  measuredWidth = std::max(measuredWidth, minimumTextWidth(entities, block));
  return {measuredWidth, usableSide(result.shaped->height)};
}

layout::DesignBlockFrameProposal TextBlock::adjustLayoutFrame(SceneEntitiesService& entities, Entity block,
                                                              const layout::DesignBlockFrameProposal& proposal) const {
  auto& reg = entities.registry;
  const auto* frame = std::as_const(reg).tryGet<DesignBlockFrame>(block);
  const auto* size = std::as_const(reg).tryGet<layout::Size>(block);
  if (frame == nullptr || size == nullptr || reg.allOf<editor::TransformIsBeingEditedTag>(block)) return proposal;
  const bool autoWidth = size->width.unit == layout::LayoutUnit::Auto;
  const bool autoHeight = size->height.unit == layout::LayoutUnit::Auto;
  if (!autoWidth && !autoHeight) {
    reg.remove<WasAutoLayoutedTag>(block);
    return proposal;
  }
  // The first automatic layout places the block where it is.
  if (!reg.allOf<WasAutoLayoutedTag>(block)) {
    reg.emplace<WasAutoLayoutedTag>(block);
    return proposal;
  }
  const auto* text = std::as_const(reg).tryGet<Text>(block);
  if (text == nullptr) return proposal;
  auto growth = [](float proposed, float current) {
    const float d = proposed - current;
    return std::isfinite(d) ? d : 0.0f;
  };
  const float dx = autoWidth ? growth(proposal.dimensions.x, frame->dimensions.x) : 0.0f;
  const float dy = autoHeight ? growth(proposal.dimensions.y, frame->dimensions.y) : 0.0f;
  // A left-aligned text grows to the right, a right-aligned one to the
  // left, a centred one to both sides; top grows down, bottom up. The shift
  // turns with the block.
  const glm::vec4 shift(-horizontalAlignmentFactor(text->horizontalAlignment) * dx,
                        -verticalAlignmentFactor(text->verticalAlignment) * dy, 0.0f, 0.0f);
  glm::mat4 rotation(1.0f);
  if (const auto* euler = std::as_const(reg).tryGet<scene::EulerRotation>(block)) {
    rotation = types::rotationMatrixFromEulerAngles(euler->value);
  }
  layout::DesignBlockFrameProposal adjusted = proposal;
  adjusted.origin += glm::vec3(rotation * shift);
  return adjusted;
}

void TextBlock::postLayout(core::ServiceRegistry& services, Entity block) const {
  auto& reg = services.get<SceneEntitiesService>().registry;
  const auto* text = std::as_const(reg).tryGet<Text>(block);
  const auto* frame = std::as_const(reg).tryGet<DesignBlockFrame>(block);
  if (text == nullptr || frame == nullptr) return;
  // Without its fonts and without the default font there is nothing to lay
  // out with yet: the block waits for the default font.
  if (auto* fonts = services.getService<text::FontSource>()) {
    const auto* resolved = std::as_const(reg).tryGet<ResolvedTextData>(block);
    if (resolved != nullptr && !textFontsReady(services, *text, *resolved)) {
      const std::string fallback = fonts->settings(services).defaultFontFileUri;
      const text::FontDataState state =
          fallback.empty() ? text::FontDataState::Ready : fonts->requestFont(services, fallback, true);
      if (state != text::FontDataState::Ready) {
        reportTextFontState(services, block, state, fallback);
        return;
      }
    }
  }
  const float scale = automaticFontScale(services, block, frame->dimensions.x, frame->dimensions.y);
  if (scale == 1.0f) {
    if (reg.allOf<TextFontScale>(block)) reg.remove<TextFontScale>(block);
  } else if (const auto* kept = std::as_const(reg).tryGet<TextFontScale>(block); kept == nullptr || kept->scale != scale) {
    reg.emplaceOrReplace<TextFontScale>(block, TextFontScale{scale});
  }
  // Shaped now so that drawing finds the result in the cache.
  const TextShapingResult shaped = shapeTextBlock(services, block, true, frame->dimensions.x, frame->dimensions.y, scale);
  recordLaidOutTextBounds(reg, block, *shaped.shaped);
  clampTextFrameToPage(services, block);
  updateTextOnPath(services, block, scale);
}

void TextBlock::postDeserialize(core::ServiceRegistry& services, Entity block) const {
  migrateLegacyFillValue(services, block);
}

void TextBlock::iterateResources(SceneEntitiesService& entities, Entity block,
                                 const std::function<void(const std::string&)>& read,
                                 const std::function<void(std::string&)>& rewrite) const {
  auto& reg = entities.registry;
  if (!reg.allOf<Text>(block)) return;
  if (read) {
    const auto& text = std::as_const(reg).get<Text>(block);
    if (!text.fontFileUri.empty()) read(text::parseFontVariationUri(text.fontFileUri).baseUri);
    if (const auto* resolved = std::as_const(reg).tryGet<ResolvedTextData>(block)) {
      for (const auto& run : resolved->runs) {
        if (run.font && !run.font->empty()) read(text::parseFontVariationUri(*run.font).baseUri);
      }
    }
  }
  if (rewrite) {
    reg.patch<Text>(block, [&rewrite](Text& text) {
      rewrite(text.fontFileUri);
      for (auto& run : text.textRuns) {
        if (run.font) rewrite(*run.font);
      }
    });
  }
}

}  // namespace qor::designblocks
