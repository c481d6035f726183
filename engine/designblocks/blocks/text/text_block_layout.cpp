#include "engine/designblocks/blocks/text/text_block_layout.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_block.h"
#include "engine/designblocks/blocks/text/text_font_state.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/text_run_props.h"
#include "engine/model/scene/scene_components.h"
#include "engine/text/font_source.h"
#include "engine/text/font_variation_uri.h"

namespace qor::designblocks {

namespace {

// Points into the scene's design unit.
float designFontSize(float points, const SceneProps* scene) {
  if (scene == nullptr) return points;
  switch (scene->designUnit) {
    case types::DesignUnit::Pixel: return points / 72.0f * scene->dpi;
    case types::DesignUnit::Millimeter: return points * 25.4f / 72.0f;
    case types::DesignUnit::Inch: return points / 72.0f;
  }
  return points;
}

types::Color fillColorOf(ecs::Registry& reg, ecs::Entity block, const ResolvedTextData* resolved) {
  if (resolved != nullptr) return resolved->fillColor;
  if (const auto* fill = std::as_const(reg).tryGet<Fill>(block); fill != nullptr && fill->enabled && reg.valid(fill->value)) {
    if (const auto* solid = std::as_const(reg).tryGet<SolidColor>(fill->value)) return solid->value;
  }
  return types::makeSRGBColor(0.0f, 0.0f, 0.0f, 1.0f);
}

bool unbounded(float side) { return !(side < kUnboundedTextSide); }

// Text on a path is one line: line feeds and carriage returns become
// spaces, a line separator (three bytes) three spaces, so that no byte
// offset moves.
void spaceOutLineBreaks(std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      text[i] = ' ';
    } else if (i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xE2 &&
               static_cast<unsigned char>(text[i + 1]) == 0x80 && static_cast<unsigned char>(text[i + 2]) == 0xA8) {
      text.replace(i, 3, "   ");
      i += 2;
    }
  }
}

// The font a request last found loaded is kept on the block; the block
// (or its root element) is pending while a font of the request loads. A
// block still looking up legacy fonts stays pending until that ends.
void recordFontStates(core::ServiceRegistry& services, ecs::Entity block, const std::string& lastLoadedFont,
                      const std::optional<std::string>& notReadyFont) {
  auto& reg = services.get<entities::SceneEntitiesService>().registry;
  if (!lastLoadedFont.empty()) {
    const auto* kept = std::as_const(reg).tryGet<PreviouslyLoadedFont>(block);
    if (kept == nullptr || kept->uri != lastLoadedFont) {
      reg.emplaceOrReplace<PreviouslyLoadedFont>(block, PreviouslyLoadedFont{lastLoadedFont});
    }
  }
  const ecs::Entity target = textFontStateTarget(services, block);
  if (notReadyFont) {
    auto& fonts = services.get<text::FontSource>();
    const text::FontDataState state =
        fonts.requestFont(services, text::parseFontVariationUri(*notReadyFont).baseUri, false);
    reportTextFontState(services, target, state, *notReadyFont);
  } else if (!reg.allOf<NeedsLegacyFontAssetLookupTag>(block)) {
    reportTextFontState(services, target, text::FontDataState::Ready, {});
  }
}

// The state of a run's font, asked of the font source unless the run before
// asked for the same font: runs mostly share their font (the hundreds of
// runs of a long text take turns among a few), and the source answers a
// second question for the same file as it did the first, with the same
// order of last uses among its files.
class AskedFont {
 public:
  text::FontDataState stateOf(core::ServiceRegistry& services, text::FontSource& fonts, const std::string& uri) {
    if (uri_ != uri) {
      state_ = fonts.requestFont(services, text::parseFontVariationUri(uri).baseUri, false);
      uri_ = uri;
    }
    return state_;
  }

 private:
  std::optional<std::string> uri_;
  text::FontDataState state_ = text::FontDataState::Failed;
};

// Whether the blocks place their lines alike: what aligning a block in a
// frame sets.
bool placedAlike(const text::ShapedTextBlock& a, const text::ShapedTextBlock& b) {
  if (a.offsetX != b.offsetX || a.offsetY != b.offsetY || a.height != b.height || a.lines.size() != b.lines.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.lines.size(); ++i) {
    const text::TextLine& x = a.lines[i];
    const text::TextLine& y = b.lines[i];
    if (x.bounds.x != y.bounds.x || x.bounds.y != y.bounds.y || x.isHidden != y.isHidden) return false;
  }
  return true;
}

}  // namespace

float horizontalAlignmentFactor(types::HorizontalTextAlignment alignment) {
  switch (alignment) {
    case types::HorizontalTextAlignment::Right: return 1.0f;
    case types::HorizontalTextAlignment::Center: return 0.5f;
    default: return 0.0f;
  }
}

float verticalAlignmentFactor(types::VerticalTextAlignment alignment) {
  switch (alignment) {
    case types::VerticalTextAlignment::Bottom: return 1.0f;
    case types::VerticalTextAlignment::Center: return 0.5f;
    default: return 0.0f;  // Top, and values no document should hold
  }
}

text::TextShapingRequest buildTextShapingRequest(core::ServiceRegistry& services, ecs::Entity block, float fontScale,
                                                 bool finalPass) {
  auto& reg = services.get<entities::SceneEntitiesService>().registry;
  const Text& props = reg.get<Text>(block);
  const ResolvedTextData* resolved = reg.tryGet<ResolvedTextData>(block);
  const SceneProps* scene = nullptr;
  if (const auto* ref = std::as_const(reg).tryGet<scene::SceneRef>(block); ref != nullptr && reg.valid(ref->value)) {
    scene = reg.tryGet<SceneProps>(ref->value);
  }
  auto* fonts = services.getService<text::FontSource>();
  const text::TextSettings settings = fonts != nullptr ? fonts->settings(services) : text::TextSettings{};
  const types::Color fillColor = fillColorOf(reg, block, resolved);
  const auto* previouslyLoaded = std::as_const(reg).tryGet<PreviouslyLoadedFont>(block);
  std::string lastLoadedFont = previouslyLoaded != nullptr ? previouslyLoaded->uri : std::string();
  std::optional<std::string> notReadyFont;

  text::TextShapingRequest request;
  request.text = resolved != nullptr ? resolved->text : props.text;
  if (props.baselinePath) spaceOutLineBreaks(request.text);
  const std::vector<TextRunProps>& runs = resolved != nullptr ? resolved->runs : props.textRuns;
  if (resolved != nullptr) {
    for (const TextAtomicRange& range : resolved->atomicRanges) request.atomicRanges.push_back({range.start, range.length});
  }
  const auto n = std::int32_t(request.text.size());

  AskedFont asked;
  // Each run's style is written in its place in the request.
  auto addRun = [&](std::int32_t start, std::int32_t end, const TextRunProps* run) {
    text::TextShapingRun& added = request.runs.emplace_back();
    added.start = start;
    added.end = end;
    text::TextRunStyle& style = added.style;
    style.direction = std::uint8_t(props.direction);
    style.horizontalAlignmentFactor = horizontalAlignmentFactor(props.horizontalAlignment);
    style.verticalAlignmentFactor = verticalAlignmentFactor(props.verticalAlignment);
    style.horizontalAlignment = std::uint8_t(props.horizontalAlignment);
    style.verticalAlignment = std::uint8_t(props.verticalAlignment);
    style.lineHeight = props.lineHeight;
    style.letterSpacing = props.letterSpacing;
    style.paragraphSpacing = props.paragraphSpacing;
    style.styleTag = props.styleTag;
    style.useKerning = props.useKerning;
    style.useLigatures = props.useLigatures;
    style.useContextualLigatures = props.useContextualLigatures;
    style.useDiscretionaryLigatures = props.useDiscretionaryLigatures;
    style.finalPass = finalPass;
    style.clipLinesOutsideOfFrame = props.clipLinesOutsideOfFrame;
    std::string uri = run != nullptr && run->font ? *run->font : props.fontFileUri;
    if (uri.empty()) {
      uri = settings.defaultFontFileUri;
    } else if (fonts != nullptr && asked.stateOf(services, *fonts, uri) != text::FontDataState::Ready) {
      // A font still loading (or failed) shows the font the block showed
      // before, else the default font.
      notReadyFont = uri;
      uri = lastLoadedFont.empty() ? settings.defaultFontFileUri : lastLoadedFont;
    } else if (fonts != nullptr) {
      lastLoadedFont = uri;
    }
    style.fontFileUri = std::move(uri);
    const float points = (run != nullptr && run->fontSize ? *run->fontSize : props.fontSize) * fontScale;
    style.fontSize = designFontSize(points, scene);
    style.kerning = run != nullptr ? run->kerning * style.fontSize : 0.0f;
    style.color = run != nullptr && run->color ? *run->color : fillColor;
  };

  request.runs.reserve(std::max<std::size_t>(runs.size(), 1));
  if (runs.empty()) {
    addRun(0, n + 1, nullptr);
  } else {
    // Run bounds are kept inside the text, in order and without overlap
    // (documents may hold anything); empty runs are dropped.
    std::vector<const TextRunProps*> ordered;
    ordered.reserve(runs.size());
    for (const TextRunProps& run : runs) ordered.push_back(&run);
    // Runs are mostly stored in order already, which a stable sort keeps.
    const auto byStart = [](const TextRunProps* a, const TextRunProps* b) { return a->runStart < b->runStart; };
    if (!std::is_sorted(ordered.begin(), ordered.end(), byStart)) {
      std::stable_sort(ordered.begin(), ordered.end(), byStart);
    }
    std::int32_t covered = 0;
    for (const TextRunProps* run : ordered) {
      const std::int32_t start = std::clamp(run->runStart, covered, n);
      const std::int32_t end = std::clamp(run->runEnd, start, n);
      if (end > start) addRun(start, end, run);
      covered = std::max(covered, end);
    }
    if (request.runs.empty()) addRun(0, n, ordered.front());
    if (request.runs.back().end == n) request.runs.back().end = n + 1;
  }
  for (const TextParagraphProps& p : props.paragraphOverrides) {
    request.paragraphs.push_back({p.paragraphIndex, p.listStyle, p.indentLevel, p.horizontalAlignment, p.lineHeight});
  }
  request.linesOutsideOfFrameVisible = !props.clipLinesOutsideOfFrame;
  if (fonts != nullptr) recordFontStates(services, block, lastLoadedFont, notReadyFont);
  return request;
}

TextShapingResult shapeTextBlock(core::ServiceRegistry& services, ecs::Entity block, bool finalPass, float width,
                                 float height, float fontScale) {
  // The request is built into the key and handed on from there: a long
  // text's request holds the text and a style for each of its runs, and a
  // getter of the laid-out lines builds it at every call.
  text::TextShapingRequest request = buildTextShapingRequest(services, block, fontScale, finalPass);
  const text::FrameSize frame{std::isnan(width) ? kUnboundedTextSide : width,
                              std::isnan(height) ? kUnboundedTextSide : height};
  auto* cache = services.getService<text::TextShapeCacheService>();
  auto& reg = services.get<entities::SceneEntitiesService>().registry;
  const Text& props = reg.get<Text>(block);
  // Text on a path is laid out as one line, whatever the frame's width.
  const bool noWrap = props.baselinePath.has_value() || unbounded(frame.width);
  text::TextShapeCacheKey key{std::move(request),
                              std::int32_t(ecs::toIntegral(block)),
                              frame.width,
                              frame.height,
                              props.automaticFontSizeEnabled,
                              props.minAutomaticFontSize,
                              props.maxAutomaticFontSize,
                              noWrap};
  TextShapingResult result;
  if (cache != nullptr) {
    if (auto cached = cache->lookup(key)) {
      result.request = std::move(key.request);
      result.shaped = std::move(cached);
      return result;
    }
  }
  auto& textService = services.get<text::ITextService>();
  // Shaping and line breaking read the frame's width alone: the text laid
  // out at another height (measured, then placed in its frame) is only
  // placed anew, and shared when it places alike.
  if (auto laidOut = cache != nullptr ? cache->lookupAtOtherHeight(key) : nullptr) {
    auto placed = std::make_shared<const text::ShapedTextBlock>(textService.alignShapedText(*laidOut, frame));
    result.shaped = placedAlike(*placed, *laidOut) ? std::move(laidOut) : std::move(placed);
  } else {
    text::ShapedTextBlock shaped(services, key.request);
    shaped = textService.shapeText(services, shaped, frame, noWrap);
    shaped = textService.processShapedText(std::move(shaped), frame);
    result.shaped =
        std::make_shared<const text::ShapedTextBlock>(textService.alignShapedText(std::move(shaped), frame));
  }
  if (cache != nullptr) cache->store(services, key, result.shaped);
  result.request = std::move(key.request);
  return result;
}

}  // namespace qor::designblocks
