#include "engine/designblocks/blocks/text/text_block.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/model/default_stroke.h"
#include "engine/designblocks/blocks/legacy/legacy_blocks.h"
#include "engine/designblocks/blocks/text/text_automatic_font_size.h"
#include "engine/designblocks/blocks/text/text_block_layout.h"
#include "engine/designblocks/blocks/text/text_font_size_scaling.h"
#include "engine/designblocks/blocks/text/text_font_state.h"
#include "engine/designblocks/blocks/text/text_on_path.h"
#include "engine/designblocks/blocks/text/text_resolution.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/layout/frame_proposal.h"
#include "engine/model/layout/layout_components.h"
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

void TextBlock::addComponents(SceneEntitiesService& entities, Entity block) const {
  auto& reg = entities.registry;
  reg.emplaceOrReplace<DesignBlockKind>(block, DesignBlockKind{"text"});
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

  const auto* type = reg.tryGet<DesignBlockType>(block);
  if (type == nullptr || type->key != kCaptionBlockKey) return;
  addTextDefault<Caption>(reg, block);
  reg.patch<Text>(block, [](Text& text) {
    text.horizontalAlignment = types::HorizontalTextAlignment::Center;
    text.verticalAlignment = types::VerticalTextAlignment::Top;
    text.clipLinesOutsideOfFrame = false;
  });
  reg.emplaceOrReplace<Duration>(block, Duration{3.0});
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

void TextBlock::update(core::ServiceRegistry& services, Entity block, DesignBlockContext& /*context*/) const {
  auto& entities = services.get<SceneEntitiesService>();
  auto& reg = entities.registry;
  if (reg.allOf<Text, NeedsLegacyFontAssetLookupTag>(block)) {
    if (auto* assets = services.getService<assets::AssetRegistry>()) {
      performLegacyAssetLookups(services, *assets, entities, block);
    }
  }
  const auto* text = reg.tryGet<Text>(block);
  if (text == nullptr) return;
  ResolvedTextData resolved = resolveTextData(services, block);
  // Fonts no text asked for in a while leave the text service's caches.
  if (auto* textService = services.getService<text::ITextService>()) textService->evictUnusedFonts();
  // Text laid out while a font was loading is laid out again once it has
  // loaded (also on the update after the last one loaded).
  const bool fontsPending = textFontsPending(services, *text, resolved);
  // The font sizes and every other typographic prop change the laid-out
  // size too; the last laid-out Text is kept to notice them.
  const auto* previous = reg.tryGet<ResolvedTextData>(block);
  const auto* laidOut = reg.tryGet<LaidOutText>(block);
  const bool textChanged = laidOut == nullptr || laidOut->props != *text;
  const bool waitedForFonts = laidOut != nullptr && laidOut->fontsPending;
  if (previous != nullptr && *previous == resolved && !textChanged && !fontsPending && !waitedForFonts) return;
  if (previous == nullptr || *previous != resolved) reg.emplaceOrReplace<ResolvedTextData>(block, std::move(resolved));
  reg.emplaceOrReplace<LaidOutText>(block, LaidOutText{*text, fontsPending});
  addTextDefault<layout::NeedsLayoutTag>(reg, block);
}

glm::vec2 TextBlock::measure(core::ServiceRegistry& services, Entity block, glm::vec2 available,
                             layout::MeasureMode widthMode, layout::MeasureMode /*heightMode*/) const {
  auto& reg = services.get<SceneEntitiesService>().registry;
  if (!reg.allOf<Text>(block)) return {0.0f, 0.0f};
  const bool boundedWidth = widthMode != layout::MeasureMode::Undefined && std::isfinite(available.x);
  const float width = boundedWidth ? std::max(available.x, 0.0f) : kUnboundedTextSide;
  const TextShapingResult result = shapeTextBlock(services, block, true, width, kUnboundedTextSide);
  const float measuredWidth =
      widthMode == layout::MeasureMode::Exactly ? width : usableSide(result.shaped.width);
  return {measuredWidth, usableSide(result.shaped.height)};
}

void TextBlock::postLayout(core::ServiceRegistry& services, Entity block) const {
  auto& reg = services.get<SceneEntitiesService>().registry;
  const auto* text = reg.tryGet<Text>(block);
  const auto* frame = reg.tryGet<DesignBlockFrame>(block);
  if (text == nullptr || frame == nullptr) return;
  // Without its fonts and without the default font there is nothing to lay
  // out with yet: the block waits for the default font.
  if (auto* fonts = services.getService<text::FontSource>()) {
    const auto* resolved = reg.tryGet<ResolvedTextData>(block);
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
  } else if (const auto* kept = reg.tryGet<TextFontScale>(block); kept == nullptr || kept->scale != scale) {
    reg.emplaceOrReplace<TextFontScale>(block, TextFontScale{scale});
  }
  // Shaped now so that drawing finds the result in the cache.
  shapeTextBlock(services, block, true, frame->dimensions.x, frame->dimensions.y, scale);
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
    const auto& text = reg.get<Text>(block);
    if (!text.fontFileUri.empty()) read(text::parseFontVariationUri(text.fontFileUri).baseUri);
    if (const auto* resolved = reg.tryGet<ResolvedTextData>(block)) {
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
