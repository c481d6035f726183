/*
 * Implements three text animations as plain functions, which textSetup bundles with component
 * defaults into one kAnimationSetup constant per block type. The split function of an animation
 * fixes how a text is cut up and staggered; its evaluate function then turns the progress of one
 * unit, or of a whole block, into position and opacity overrides. Evaluators read props and
 * geometry from the registry and write nothing but the overrides they are handed. The write and
 * read functions of each animation must agree on field names and version.
 */
#include "engine/designblocks/blocks/animations/text_animation_blocks.h"

#include <algorithm>
#include <cmath>

#include <glm/vec4.hpp>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/animation_block_components.h"
#include "engine/designblocks/blocks/animations/animation_block_members.h"
#include "engine/designblocks/blocks/animations/easing.h"
#include "engine/designblocks/base/render_block_components.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/scene/scene_components.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

using namespace types::jsonfields;
using animation::AnimationKind;
using animation::TextAnimationWritingStyle;

namespace {

// Every kind other than In takes the out formulas in the evaluators below.
bool textIsIn(const AnimationEvaluation& evaluation) { return evaluation.kind == AnimationKind::In; }

constexpr renderblocks::AnimationDefaults kMergeTextComponents{.loop = false, .text = true, .easing = true,
                                                              .duration = 1.2f, .textProps = false};
constexpr renderblocks::AnimationDefaults kSpreadTextComponents{.loop = false, .text = true, .easing = true,
                                                               .duration = 0.6f, .textProps = false};
// Easing is off here, unlike for the two animations above: evaluateTypewriter only tests whether
// the progress has reached 1.
constexpr renderblocks::AnimationDefaults kTypewriterTextComponents{.loop = false, .text = false, .easing = false,
                                                                   .duration = 0.6f, .textProps = false};

// P is deduced from write and read alone, so both must take the same props type. The evaluate and
// split parameters are nested types of AnimationSetup<P> and take no part in deduction.
template <typename P>
constexpr AnimationSetup<P> textSetup(renderblocks::AnimationDefaults components, void (*write)(Out&, const P&),
                                      void (*read)(In&, P&), typename AnimationSetup<P>::Evaluate evaluate,
                                      typename AnimationSetup<P>::TextSplit textSplit) {
  return {.components = components, .write = write, .read = read, .evaluate = evaluate, .textSplit = textSplit};
}

// A block without the component gets the identity, so its local and parent coordinates coincide.
glm::mat4 textLocalToParent(const ecs::Registry& registry, Entity block) {
  const auto* m = std::as_const(registry).tryGet<scene::LocalToParent>(block);
  return m != nullptr ? m->value : glm::mat4(1.0f);
}

// Writes both coordinates or neither, so that a NaN or infinity in one cannot leave a half-updated
// position.
void textWritePosition(animation::AnimationOverrides& overrides, float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  overrides.positionX = x;
  overrides.positionY = y;
}

}  // namespace

// --- merge text ----------------------------------------------------------------

static bool textSplitMerge(Entity entity, SceneEntitiesService& entities,
                           animation::TextAnimationOverride& description) {
  const auto* props = std::as_const(entities.registry).tryGet<MergeTextAnimation>(entity);
  description.props.writingStyle = TextAnimationWritingStyle::Word;
  // At overlap 0.4, four words over 1.2 seconds each move for 0.4 * 1.2 + 0.6 * 0.3 = 0.66 seconds
  // and start 0.18 seconds apart.
  description.props.overlap = 0.4f;
  description.alternateWordOrder = true;
  // Lines of this parity keep their word order and the others are reversed in textWordUnitIndex.
  // Left, also assumed when the props are absent, keeps odd lines forward. The parity must stay in
  // step with the side evaluateMerge picks for a line.
  description.forwardLineParity =
      props == nullptr || props->direction == MergeTextAnimationDirection::Left ? 1 : 0;
  return true;
}

// The unit moves by intensity * max(page width, height) * 0.1 along the
// block's x axis, the side alternating with the line's parity (a whole
// block counts as an odd line); it fades over the first half of its time
// (in) or the second (out).
static void evaluateMerge(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                          animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 /*size*/,
                          AnimationTarget target) {
  auto& registry = entities.registry;
  const auto* props = std::as_const(registry).tryGet<MergeTextAnimation>(animation);
  const auto* page = std::as_const(registry).tryGet<PageRef>(target.entity);
  // The distance comes from the page's frame, so without a valid page nothing is overridden, not
  // even the opacity.
  if (props == nullptr || page == nullptr || !registry.valid(page->value) ||
      !registry.allOf<DesignBlockFrame>(page->value)) {
    return;
  }
  const auto& pageSize = std::as_const(registry).get<DesignBlockFrame>(page->value).dimensions;
  // An intensity of 0.5 on a page of 1080 by 1920 gives 0.5 * 1920 * 0.1 = 96 units.
  const float distance =
      static_cast<float>(static_cast<double>(props->intensity) * std::max(pageSize.x, pageSize.y) * 0.1);
  // A line index of -1 stands for no line, and -1 & 1 is 1, which is why a whole block lands on
  // the odd side.
  const bool oddLine = (target.lineIndex & 1) != 0;
  // Left gives +1 on odd lines and -1 on even ones; the other direction swaps them. With +1 an in
  // animation starts on the negative x side and moves towards positive x.
  const float sign = ((props->direction != MergeTextAnimationDirection::Left) != oddLine) ? 1.0f : -1.0f;
  const glm::mat4 m = textLocalToParent(registry, target.entity);
  // The first matrix column is the block's x axis in parent space, so the movement follows the
  // block's rotation and grows with its scale.
  const glm::vec2 v = sign * distance * glm::vec2(m[0].x, m[0].y);
  const bool in = textIsIn(evaluation);
  const glm::vec2 start = in ? position - v : position;
  const glm::vec2 end = in ? position : position + v;
  const float e = evaluation.easedProgress;
  // The mix is not clamped: an eased value above 1 carries the unit past its end point and back.
  textWritePosition(overrides, end.x * e + start.x * (1.0f - e), end.y * e + start.y * (1.0f - e));
  // The fade runs on raw progress and is eased separately from the movement. For in, progress 0.25
  // gives q = 0.5 and from 0.5 on q stays 1; for out, q stays 0 up to 0.5 and is 0.5 at 0.75.
  const float q = std::clamp(in ? 2.0f * evaluation.progress : 2.0f * evaluation.progress - 1.0f, 0.0f, 1.0f);
  const float f = animation::evaluateEasing(evaluation.easing, q);
  // Scaling by the target's own opacity lets a half-transparent block fade to and from its own
  // value instead of full opacity.
  const float base = renderblocks::targetOpacity(entities, target.entity);
  const float opacity = in ? f * base : (1.0f - f) * base;
  if (std::isfinite(opacity)) overrides.opacity = opacity;
}

// Written with "direction" from version 2 on; a version 1 document keeps
// the direction the props had.
static void writeMerge(Out& archive, const MergeTextAnimation& props) {
  writeVersion(archive, 2);
  writeFloat(archive, "intensity", props.intensity);
  writeUint(archive, "direction", static_cast<std::uint32_t>(props.direction));
}

static void readMerge(In& archive, MergeTextAnimation& props) {
  const std::int16_t version = readVersion(archive);
  props.intensity = readFloat(archive, "intensity");
  // The field may only be asked for from version 2 on, so the version has to be read first. Just
  // the low byte of the number is kept: 257 reads as 1.
  if (version >= 2) {
    props.direction = static_cast<MergeTextAnimationDirection>(
        static_cast<std::uint8_t>(readUint(archive, "direction") & 0xffu));
  }
}

template <> constexpr auto kAnimationSetup<MergeTextAnimationBlock> =
    textSetup(kMergeTextComponents, writeMerge, readMerge, evaluateMerge, textSplitMerge);
template class AnimationBlock<MergeTextAnimationBlock, MergeTextAnimation>;

// --- spread text ---------------------------------------------------------------

static bool textSplitSpread(Entity /*entity*/, SceneEntitiesService& /*entities*/,
                            animation::TextAnimationOverride& description) {
  description.props.writingStyle = TextAnimationWritingStyle::Character;
  // With overlap 1 the unit duration equals the whole duration and the step is 0, so all
  // characters share one progress and differ only in how far they travel.
  description.props.overlap = 1.0f;
  return true;
}

// rel = (unit centre - block centre) / (W / 2) in the block's own x; the
// unit stands off by W rel amount, amount = intensity (1 - e) for in and
// intensity e for out. A block of zero width does not move.
static void evaluateSpread(Entity animation, SceneEntitiesService& entities, const AnimationEvaluation& evaluation,
                           animation::AnimationOverrides& overrides, glm::vec2 position, glm::vec2 size,
                           AnimationTarget target) {
  auto& registry = entities.registry;
  const auto* props = std::as_const(registry).tryGet<SpreadTextAnimation>(animation);
  const auto* frame = std::as_const(registry).tryGet<DesignBlockFrame>(target.entity);
  if (props == nullptr || frame == nullptr) return;
  const float e = evaluation.easedProgress;
  const bool in = textIsIn(evaluation);
  const float width = frame->dimensions.x;
  // The width is a divisor below, so a zero or non-finite one skips the movement; the fade after
  // this block still applies.
  if (width != 0.0f && std::isfinite(width)) {
    // With intensity 1 and e = 0.25, in has 0.75 of the spread left while out has reached 0.25.
    const float amount = in ? props->intensity * (1.0f - e) : props->intensity * e;
    const glm::mat4 m = textLocalToParent(registry, target.entity);
    // The position arrives in the parent's space; undoing the block's transform lets the spread
    // run along its own x axis even when it is rotated.
    const glm::vec4 local = types::invertTransform(m) * glm::vec4(position.x, position.y, 0.0f, 1.0f);
    // In a block 200 wide, a unit 20 wide at local x 150 has rel = (150 + 10 - 100) / 100 = 0.6.
    // With amount 0.5 it moves by 200 * 0.6 * 0.5 = 60, while a unit at the centre has rel 0 and
    // stays put.
    const double rel = (static_cast<double>(local.x) + size.x * 0.5 - width * 0.5) / (width * 0.5);
    const float offset = static_cast<float>(width * rel * amount);
    const glm::vec4 moved = m * glm::vec4(local.x + offset, local.y, 0.0f, 1.0f);
    textWritePosition(overrides, moved.x, moved.y);
  }
  // This fade follows the eased progress over the unit's whole time, not over half of it as in
  // merge text.
  if (props->fade) {
    const float base = renderblocks::targetOpacity(entities, target.entity);
    const float opacity = in ? e * base : (1.0f - e) * base;
    if (std::isfinite(opacity)) overrides.opacity = opacity;
  }
}

static void writeSpread(Out& archive, const SpreadTextAnimation& props) {
  writeVersion(archive, 1);
  writeFloat(archive, "intensity", props.intensity);
  writeBool(archive, "fade", props.fade);
}

static void readSpread(In& archive, SpreadTextAnimation& props) {
  // The version has no influence on which fields follow.
  readVersion(archive);
  props.intensity = readFloat(archive, "intensity");
  props.fade = readBool(archive, "fade");
}

template <> constexpr auto kAnimationSetup<SpreadTextAnimationBlock> =
    textSetup(kSpreadTextComponents, writeSpread, readSpread, evaluateSpread, textSplitSpread);
template class AnimationBlock<SpreadTextAnimationBlock, SpreadTextAnimation>;

// --- typewriter text -----------------------------------------------------------

static bool textSplitTypewriter(Entity entity, SceneEntitiesService& entities,
                                animation::TextAnimationOverride& description) {
  const auto* props = std::as_const(entities.registry).tryGet<TypewriterTextAnimation>(entity);
  // Absent props fall back to characters. The overlap is not set here, so the value already in the
  // description applies.
  const bool word = props != nullptr && props->writingStyle == TypewriterTextAnimationWritingStyle::Word;
  description.props.writingStyle = word ? TextAnimationWritingStyle::Word : TextAnimationWritingStyle::Character;
  return true;
}

// Until its progress reaches 1 a unit is invisible (in) or fully visible
// (out).
static void evaluateTypewriter(Entity /*animation*/, SceneEntitiesService& /*entities*/,
                               const AnimationEvaluation& evaluation, animation::AnimationOverrides& overrides,
                               glm::vec2 /*position*/, glm::vec2 /*size*/, AnimationTarget /*target*/) {
  // At overlap 0, three characters over 0.6 seconds reach 1 at 0.2, 0.4 and 0.6 seconds and so
  // switch one by one. Once a unit is at 1 its opacity is no longer overridden.
  if (evaluation.easedProgress < 1.0f) overrides.opacity = textIsIn(evaluation) ? 0.0f : 1.0f;
}

static void writeTypewriter(Out& archive, const TypewriterTextAnimation& props) {
  writeVersion(archive, 1);
  writeUint(archive, "writingStyle", static_cast<std::uint32_t>(props.writingStyle));
}

static void readTypewriter(In& archive, TypewriterTextAnimation& props) {
  readVersion(archive);
  props.writingStyle = static_cast<TypewriterTextAnimationWritingStyle>(
      static_cast<std::uint8_t>(readUint(archive, "writingStyle") & 0xffu));
}

template <> constexpr auto kAnimationSetup<TypewriterTextAnimationBlock> =
    textSetup(kTypewriterTextComponents, writeTypewriter, readTypewriter, evaluateTypewriter, textSplitTypewriter);
template class AnimationBlock<TypewriterTextAnimationBlock, TypewriterTextAnimation>;

// The read starts from the default props, as an update of the props the
// block has.
void TypewriterTextAnimationBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                               Entity entity) const {
  auto& registry = services.get<SceneEntitiesService>().registry;
  if (registry.allOf<TypewriterTextAnimation>(entity)) {
    registry.replace<TypewriterTextAnimation>(entity, TypewriterTextAnimation{});
  } else {
    registry.emplace<TypewriterTextAnimation>(entity);
  }
  // The reset has to come before this read; a read that throws then leaves default props, not the
  // earlier ones.
  readTypewriter(archive, registry.get<TypewriterTextAnimation>(entity));
}

}  // namespace qor::designblocks
