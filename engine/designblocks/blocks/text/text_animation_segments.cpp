/*
 * Turns a block's text animation into a callback that splits each run of glyphs into animated
 * segments. textAnimationSegments checks the block's records, gathers what the whole draw shares
 * into one AnimatedTextPass and returns a lambda that owns it. Each call cuts a run into units,
 * has evaluateTextUnit work out their overrides and converts these with textUnitLook. The word and
 * glyph counters live in the pass, so a source serves one walk over the runs in text order, and
 * the next draw needs a new one. The pass holds plain pointers to two services, which must outlive
 * it.
 */
#include "engine/designblocks/blocks/text/text_animation_segments.h"

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/text_animation_units.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/animation/animation_kinds.h"
#include "engine/model/animation/block_animation_records.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/text/shaped_text_block.h"

namespace qor::designblocks {

text::TextSegmentLook textUnitLook(const animation::AnimationOverrides& o, const TextUnitFrame& unit,
                                 const TextUnitBase& base, const TextColorResolver& resolveColor) {
  text::TextSegmentLook look;
  if (o.positionX || o.positionY || o.rotation || o.scaleX || o.scaleY) {
    const glm::vec2 moved{o.positionX.value_or(unit.reference.x), o.positionY.value_or(unit.reference.y)};
    // The w of 0 keeps the matrix's translation out, since this is a displacement and not a point.
    // A missing coordinate falls back to the reference and so moves nothing: reference (100, 50)
    // with only positionX 110 gives (10, 0) before the change of space.
    const glm::vec4 t = base.parentToLocal * glm::vec4(moved - unit.reference, 0.0f, 0.0f);
    const float angle = o.rotation ? *o.rotation - base.rotation : 0.0f;
    // The block's own scale is already in the canvas matrix: a unit keeps
    // it unless the animation asks for another.
    const float sx = o.scaleX ? (base.scale.x != 0.0f ? *o.scaleX / base.scale.x : *o.scaleX) : 1.0f;
    // A base scale of 0 cannot be divided by, so the override is then taken as it is. With a base
    // of 2, an override of 3 gives 1.5.
    const float sy = o.scaleY ? (base.scale.y != 0.0f ? *o.scaleY / base.scale.y : *o.scaleY) : 1.0f;
    // Read from the right: the pivot goes to the origin, the unit is scaled and turned there, then
    // put back with the displacement added. The pivot itself therefore moves by t alone.
    const gfx::Matrix transform = gfx::Matrix::translate(unit.pivot.x + t.x, unit.pivot.y + t.y) *
                                  gfx::Matrix::rotate(angle * 180.0f / std::numbers::pi_v<float>) *
                                  gfx::Matrix::scale(sx, sy) * gfx::Matrix::translate(-unit.pivot.x, -unit.pivot.y);
    // A singular or non-finite transform draws the unit where it stands.
    if (transform.isFinite()) look.transform = transform;
  }
  if (o.opacity) look.opacity = *o.opacity;
  // An override of 0.1 gives a sigma of 14; zero or less leaves the look's default.
  if (o.blur && *o.blur > 0.0f) look.blurSigma = *o.blur * 500.0f * 0.28f;
  // Clip and swipe rectangles are fractions of the unit's box grown by the
  // block's outsets.
  const float w = unit.size.x + base.outsets.x + base.outsets.z;
  const float h = unit.size.y + base.outsets.y + base.outsets.w;
  // The fractions are left, top, width and height, not two corners. For a unit 100 wide at pivot x
  // 50 with outsets of 10 on both sides, w is 120, and a left and width of 0.5 each span x from
  // 100 to 160.
  const auto boxRect = [&](const std::array<float, 4>& f) {
    const float left = f[0] * w + unit.pivot.x - base.outsets.x;
    const float top = f[1] * h + unit.pivot.y - base.outsets.y;
    return gfx::Rect{left, top, left + f[2] * w, top + f[3] * h};
  };
  if (o.clipRect) look.clip = boxRect(*o.clipRect);
  if (o.blockSwipe) {
    text::TextSegmentLook::Swipe swipe;
    swipe.rect = boxRect(o.blockSwipe->rect);
    // With useTextColor set, the swipe's colour stays at its default. Without a resolver the
    // colour's components are passed on unconverted.
    if (!o.blockSwipe->useTextColor) {
      const auto& c = o.blockSwipe->color.components;
      swipe.color = resolveColor ? resolveColor(o.blockSwipe->color) : gfx::Color4f{c.x, c.y, c.z, c.w};
    }
    look.swipe = swipe;
  }
  return look;
}

namespace {

using animation::TextAnimationWritingStyle;

// What the segments of one draw call share; the word and glyph counters run
// across the runs of the pass.
struct AnimatedTextPass {
  SceneEntitiesService* entities = nullptr;
  DesignBlocksRegistry* types = nullptr;
  ecs::Entity block = ecs::nullEntity;
  animation::TextAnimationOverride state;
  glm::mat4 localToParent{1.0f};
  TextUnitBase base;
  TextColorResolver resolveColor;
  std::int32_t units = 0;
  // Text positions in ascending word order: a glyph ends word i once the last position it covers
  // reaches entry i.
  std::vector<std::int32_t> wordEnds;
  // Filled only for alternateWordOrder, otherwise empty.
  std::vector<std::int32_t> wordsPerLine;
  std::int32_t wordCounter = 0;
  std::int32_t glyphCounter = 0;

  // The unit at the frame-space corner `corner` (y down) of `size`, or
  // nothing when it is not drawn now.
  std::optional<text::TextSegmentLook> unit(std::int32_t index, std::int32_t line, glm::vec2 corner, glm::vec2 size) {
    TextUnitFrame frame;
    frame.pivot = corner;
    // Here w is 1, because the corner is a point: textUnitLook later measures the overridden
    // position against this same parent-space value.
    const glm::vec4 parent = localToParent * glm::vec4(corner, 0.0f, 1.0f);
    frame.reference = {parent.x, parent.y};
    frame.size = size;
    animation::TextUnitBox box;
    box.position = frame.reference;
    box.size = size;
    box.lineIndex = line;
    const auto overrides = animation::evaluateTextUnit(*entities, *types, block, state, units, index, box);
    if (!overrides) return std::nullopt;
    return textUnitLook(*overrides, frame, base, resolveColor);
  }

  // Cuts one run into segments of a first glyph, an end glyph (exclusive) and a look. A unit that
  // evaluates to nothing adds no segment, so its glyphs are left out.
  std::vector<text::TextRunSegment> segments(const text::TextLine& line, const text::ShapedRun& run) {
    std::vector<text::TextRunSegment> out;
    // The shortest of the three arrays bounds each glyph index used below.
    const std::size_t n = std::min({run.glyphs.size(), run.positions.size(), run.clusters.size()});
    // Frame space has y down; the layout's y grows upwards.
    const float lineTop = -(line.bounds.y + line.bounds.height);
    // One past the last glyph stands for the run's right end, so the last unit gets a width too.
    const auto glyphX = [&](std::size_t g) { return g < n ? run.positions[g].x : run.bounds.width; };
    switch (state.props.writingStyle) {
      case TextAnimationWritingStyle::Line: {
        // Corner and size are the whole line's, so runs of different styles on one line get the
        // same look and move together.
        const glm::vec2 corner{line.bounds.x, lineTop};
        if (auto look = unit(run.lineIndex, run.lineIndex, corner, {line.bounds.width, line.bounds.height})) {
          out.push_back({0, n, *look, true});
        }
        break;
      }
      case TextAnimationWritingStyle::Word: {
        const std::int32_t words = static_cast<std::int32_t>(wordEnds.size());
        std::size_t s = 0;
        for (std::size_t k = 0; k < n; ++k) {
          // Signed 64-bit, so that taking 1 from a position of 0 cannot wrap around.
          const std::int64_t next = k + 1 < n ? std::int64_t(run.clusters[k + 1]) : std::int64_t(run.end);
          if (wordCounter >= words) break;
          const bool endsWord = next - 1 >= wordEnds[std::size_t(wordCounter)];
          // A word that goes on in the next run is cut at the run's end, but the counter stays, so
          // the next piece is evaluated under the same word. With a word entry of 4, a glyph whose
          // successor starts at 5 ends the word.
          if (endsWord || next == run.end) {
            const std::int32_t index = animation::textWordUnitIndex(
                wordCounter, run.lineIndex, state.alternateWordOrder, state.forwardLineParity, wordsPerLine);
            // Glyph positions are relative to the run and the run's to the line; their y is
            // subtracted because it grows upwards.
            const glm::vec2 corner{line.bounds.x + run.bounds.x + run.positions[s].x,
                                   lineTop - run.bounds.y - run.positions[s].y};
            const glm::vec2 size{std::abs(glyphX(k + 1) - run.positions[s].x), line.bounds.height};
            if (auto look = unit(index, run.lineIndex, corner, size)) out.push_back({s, k + 1, *look, false});
          }
          if (endsWord) {
            ++wordCounter;
            s = k + 1;
          }
        }
        break;
      }
      case TextAnimationWritingStyle::Character: {
        // The bound by units drops glyphs beyond the counted total.
        for (std::size_t k = 0; k < n && glyphCounter + std::int32_t(k) < units; ++k) {
          const glm::vec2 corner{line.bounds.x + run.bounds.x + run.positions[k].x,
                                 lineTop - run.bounds.y - run.positions[k].y};
          const glm::vec2 size{std::abs(glyphX(k + 1) - run.positions[k].x), line.bounds.height};
          if (auto look = unit(glyphCounter + std::int32_t(k), run.lineIndex, corner, size)) {
            out.push_back({k, k + 1, *look, false});
          }
        }
        // Advanced after the loop by the full glyph count: after a run of 4 glyphs, the next run's
        // units start at index 4.
        glyphCounter += std::int32_t(run.glyphs.size());
        break;
      }
      case TextAnimationWritingStyle::Block: out.push_back({0, n, {}, true}); break;
    }
    return out;
  }
};

}  // namespace

text::TextRunSegmentSource textAnimationSegments(core::ServiceRegistry& services, ecs::Entity block,
                                             const text::ShapedTextBlock& shaped,
                                             const TextColorResolver& resolveColor) {
  auto* entities = services.getService<SceneEntitiesService>();
  auto* types = services.getService<DesignBlocksRegistry>();
  if (entities == nullptr || types == nullptr) return {};
  const auto& registry = entities->registry;
  const auto* overrides = std::as_const(registry).tryGet<animation::AnimationOverrides>(block);
  if (overrides == nullptr || !overrides->textAnimation) return {};
  const animation::TextAnimationOverride& state = *overrides->textAnimation;
  // Validity is tested before any component is read, as the animation's entity may be gone while
  // the override still names it.
  if (state.props.writingStyle == TextAnimationWritingStyle::Block || !registry.valid(state.animation)) return {};
  const auto* key = std::as_const(registry).tryGet<DesignBlockType>(state.animation);
  if (key == nullptr || types->tryGet(key->key) == nullptr || !registry.allOf<Duration>(state.animation)) return {};

  // Shared ownership lets copies of the returned lambda advance the same counters. State and
  // resolver are copied in, so the pass does not depend on the block's component staying in place.
  auto pass = std::make_shared<AnimatedTextPass>();
  pass->entities = entities;
  pass->types = types;
  pass->block = block;
  pass->state = state;
  pass->resolveColor = resolveColor;
  if (const auto* local = std::as_const(registry).tryGet<scene::LocalToParent>(block)) pass->localToParent = local->value;
  // Must follow the assignment of localToParent; a block without one keeps the identity, whose
  // inverse is the identity.
  pass->base.parentToLocal = glm::inverse(pass->localToParent);
  if (const auto* rotation = std::as_const(registry).tryGet<scene::EulerRotation>(block)) pass->base.rotation = rotation->value.z;
  if (const auto* scale = std::as_const(registry).tryGet<scene::Scale>(block)) pass->base.scale = {scale->value.x, scale->value.y};
  const VisualOutsets outsets = DesignBlockUtils::getVisualOutsets(block, *entities);
  pass->base.outsets = {outsets.leading.x, outsets.leading.y, outsets.trailing.x, outsets.trailing.y};
  switch (state.props.writingStyle) {
    case TextAnimationWritingStyle::Line: pass->units = std::int32_t(shaped.lines.size()); break;
    case TextAnimationWritingStyle::Word: {
      pass->wordEnds = animation::textWordEnds(shaped.text);
      pass->units = std::int32_t(pass->wordEnds.size());
      if (state.alternateWordOrder) {
        std::vector<std::pair<std::int32_t, std::int32_t>> lines;
        lines.reserve(shaped.lines.size());
        for (const text::TextLine& line : shaped.lines) lines.emplace_back(line.textStart, line.textEnd);
        pass->wordsPerLine = animation::textWordsPerLine(pass->wordEnds, lines);
      }
      break;
    }
    case TextAnimationWritingStyle::Character: {
      // The glyphs of the text's characters; a glyph the shaping gives the
      // position after the last character does not count.
      std::int32_t total = 0;
      for (const text::ShapedRun& run : shaped.runs) {
        // Counts glyphs, not characters: a ligature is one unit, and a character shaped into two
        // glyphs is two. In a text of size 5, a glyph at cluster 5 is left out.
        for (const std::uint32_t cluster : run.clusters) total += cluster < shaped.text.size() ? 1 : 0;
      }
      pass->units = total;
      break;
    }
    case TextAnimationWritingStyle::Block: break;
  }
  // An empty text, or one without glyphs, draws nothing.
  if (pass->units <= 0) {
    // This source is callable and yields no segments, unlike the empty source of the early
    // returns, which stands for no text animation at all.
    return [](const text::TextLine&, const text::ShapedRun&, glm::vec2) { return std::vector<text::TextRunSegment>{}; };
  }
  return [pass](const text::TextLine& line, const text::ShapedRun& run, glm::vec2) { return pass->segments(line, run); };
}

}  // namespace qor::designblocks
