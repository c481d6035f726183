/*
 * Lists the animation presets as assets and fills in the editable properties of a preset for a
 * given block. The list is a fixed table of type words; a preset whose type already sits in the
 * matching slot shows that animation's values, and any other preset shows defaults.
 * fillAnimationAssetProperties looks that animation up once, puts it in a PresetContext and passes
 * it through the builders, which append to one list in turn. The type words link the table, the
 * builders and the type keys, so a new word has to be added wherever it needs a branch.
 */
#include "engine/assetapply/animation_presets.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/assetapply/animation_mode.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/animation/animation_components.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/reflection/meta_type.h"
#include "engine/utils/string_utils.h"

namespace qor::assetapply {

namespace {

using assets::AssetBooleanProperty;
using assets::AssetDoubleProperty;
using assets::AssetEnumProperty;
using assets::AssetFloatProperty;
using assets::AssetIntProperty;
using assets::AssetProperty;
using Properties = std::vector<AssetProperty>;
namespace db = designblocks;

// Takes the place of a name when the type or value has no reflection data; it ends up as ordinary
// text in the property, not as an error.
constexpr const char* kNotReflected = "Value not reflected.";

void addInOutAnimationAssets(const std::string& type, const std::string& label,
                             std::vector<assets::AssetDefinition>& out) {
  // The mode starts the id, so one type gives two distinct assets, such as in/fade and out/fade.
  // The meta entries are what applyAnimationAssetToEntity reads back when the preset is applied.
  for (const char* mode : {"in", "out"}) {
    assets::AssetDefinition definition;
    definition.id = std::string(mode) + "/" + type;
    definition.groups = {mode};
    definition.meta = {{"type", type}, {"mode", mode}};
    definition.label = {{"en", label}};
    out.push_back(std::move(definition));
  }
}

void addLoopAnimationAsset(const std::string& type, const std::string& label,
                           std::vector<assets::AssetDefinition>& out) {
  assets::AssetDefinition definition;
  definition.id = "loop/" + type;
  definition.groups = {"loop"};
  definition.meta = {{"type", type}, {"mode", "loop"}};
  definition.label = {{"en", label}};
  out.push_back(std::move(definition));
}

// The reflected name of an enumerator.
template <typename E>
std::string enumToString(E value) {
  const reflection::MetaType type = reflection::MetaType::fromType<E>();
  if (!type.isValid()) return kNotReflected;
  for (const auto& member : type.getMembers()) {
    reflection::MetaAny v = reflection::MetaType::getMemberValue(member, reflection::MetaAny());
    // A member whose value doesn't cast to E is passed over. The first match wins, so two names
    // for one value would give the earlier one.
    if (const E* e = v.tryCast<E>(); e != nullptr && *e == value) return reflection::MetaType::getMemberName(member);
  }
  return kNotReflected;
}

template <typename E>
std::vector<std::string> enumNames() {
  std::vector<std::string> names;
  for (const auto& member : reflection::MetaType::fromType<E>().getMembers()) {
    names.push_back(reflection::MetaType::getMemberName(member));
  }
  return names;
}

template <typename E>
AssetEnumProperty makeEnumProperty(const std::string& key, E value, E defaultValue) {
  // Value, default and options come from the same reflected names, so the value is found among the
  // options as long as E is reflected and the value is a named one.
  return AssetEnumProperty{key, enumToString(value), enumToString(defaultValue), enumNames<E>()};
}

// A share from 0 to 1 as a whole percentage, rounded to nearest so that a
// percentage written through the source reads back unchanged.
std::int32_t percent(float share) { return static_cast<std::int32_t>(std::lround(share * 100.0f)); }

AssetIntProperty makeIntensityProperty(const std::string& key, float value, float defaultValue) {
  // Both shares become percentages: 0.5 gives 50 on a scale from 1 to 100 in steps of 1. They are
  // converted as they are, without clamping.
  return AssetIntProperty{key, percent(value), percent(defaultValue), 1, 100, 1};
}

AssetIntProperty makeOneToHundred(const std::string& key, std::int32_t value, std::int32_t defaultValue) {
  return AssetIntProperty{key, value, defaultValue, 1, 100, 1};
}

AssetEnumProperty makeDirectionProperty(const std::string& key, float angle) {
  // The angle is snapped to the nearest of four directions, so an angle of 0.3 shows as Right.
  return AssetEnumProperty{key, directionNames()[directionFromAngle(angle)], "Right", directionNames()};
}

// What the builder reads of the scene for one preset.
struct PresetContext {
  const ecs::Registry& registry;
  ecs::Entity animation;  // null when the slot holds no animation of the type
  double durationBound;
};

// The props of the applied animation, or the type's defaults.
template <typename Props>
Props propsOf(const PresetContext& context) {
  if (context.animation == ecs::nullEntity) return Props{};
  if (const Props* props = context.registry.tryGet<Props>(context.animation)) return *props;
  return Props{};
}

void addInOutMotionProperties(const std::string& type, const PresetContext& c, Properties& out) {
  // The branches repeat the type words of animationPresetDefinitions. A word without a branch,
  // such as fade or pop, adds nothing here.
  const std::string prefix = "animation/" + type + "/";
  if (type == "pan") {
    const auto p = propsOf<db::PanAnimation>(c);
    out.push_back(makeDirectionProperty(prefix + "direction", p.direction));
    // The number after the value is the default, followed by the range and the step. These
    // defaults are literals of their own, so a changed initial value in the component has to be
    // repeated here.
    out.push_back(AssetFloatProperty{prefix + "distance", p.distance, 0.1f, 0.0f, 1.0f, 0.01f});
    out.push_back(AssetBooleanProperty{prefix + "fade", p.fade, true});
  } else if (type == "slide") {
    const auto p = propsOf<db::SlideAnimation>(c);
    out.push_back(makeDirectionProperty(prefix + "direction", p.direction));
    out.push_back(AssetBooleanProperty{prefix + "fade", p.fade, false});
  } else if (type == "blur") {
    const auto p = propsOf<db::BlurAnimation>(c);
    out.push_back(makeOneToHundred(prefix + "intensity", percent(p.intensity), 100));
    // Its default follows the value: without an animation both are on.
    out.push_back(AssetBooleanProperty{prefix + "fade", p.fade, p.fade});
  } else if (type == "grow") {
    const auto p = propsOf<db::GrowAnimation>(c);
    out.push_back(makeEnumProperty(prefix + "direction", p.direction, db::GrowAnimationDirection::All));
    out.push_back(AssetFloatProperty{prefix + "scaleFactor", p.scaleFactor, 0.0f, 0.0f, 1.0f, 0.01f});
  } else if (type == "zoom") {
    out.push_back(AssetBooleanProperty{prefix + "fade", propsOf<db::ZoomAnimation>(c).fade, true});
  } else if (type == "wipe") {
    out.push_back(makeEnumProperty(prefix + "direction", propsOf<db::WipeAnimation>(c).direction,
                                   db::WipeAnimationDirection::Right));
  } else if (type == "baseline") {
    out.push_back(makeEnumProperty(prefix + "direction", propsOf<db::BaselineAnimation>(c).direction,
                                   db::BaselineAnimationDirection::Up));
  } else if (type == "crop_zoom") {
    const auto p = propsOf<db::CropZoomAnimation>(c);
    out.push_back(AssetFloatProperty{prefix + "scale", p.scale, 1.25f, 1.1f, 2.5f, 0.01f});
    out.push_back(AssetBooleanProperty{prefix + "fade", p.fade, true});
  } else if (type == "spin") {
    const auto p = propsOf<db::SpinAnimation>(c);
    out.push_back(makeEnumProperty(prefix + "direction", p.direction, db::SpinAnimationDirection::Clockwise));
    out.push_back(makeIntensityProperty(prefix + "intensity", p.intensity, 1.0f));
    out.push_back(AssetBooleanProperty{prefix + "fade", p.fade, true});
  } else if (type == "ken_burns") {
    const auto p = propsOf<db::KenBurnsAnimation>(c);
    out.push_back(makeEnumProperty(prefix + "direction", p.direction, db::KenBurnsAnimationDirection::Right));
    out.push_back(AssetFloatProperty{prefix + "travelDistanceRatio", p.travelDistanceRatio, 1.0f, 0.0f, 1.0f, 0.01f});
    out.push_back(AssetFloatProperty{prefix + "zoomIntensity", p.zoomIntensity, 0.5f, -3.0f, 3.0f, 0.01f});
    out.push_back(AssetBooleanProperty{prefix + "fade", p.fade, false});
  }
}

void addTextAnimationProperties(const std::string& type, const PresetContext& c, Properties& out) {
  const std::string prefix = "animation/" + type + "/";
  if (type == "typewriter_text") {
    out.push_back(makeEnumProperty(prefix + "writingStyle", propsOf<db::TypewriterTextAnimation>(c).writingStyle,
                                   db::TypewriterTextAnimationWritingStyle::Character));
  } else if (type == "block_swipe_text") {
    // The default is taken from a fresh component, so it follows a change there by itself.
    out.push_back(makeEnumProperty(prefix + "direction", propsOf<db::BlockSwipeTextAnimation>(c).direction,
                                   db::BlockSwipeTextAnimation{}.direction));
  } else if (type == "spread_text") {
    const auto p = propsOf<db::SpreadTextAnimation>(c);
    // Maps the stored 0.1 to 1.0 onto 1 to 100. An intensity of 0.5 gives 0.4 / 0.9 * 99 + 1 = 45,
    // which is the default passed below.
    const auto value = static_cast<std::int32_t>(std::lround((p.intensity - 0.1f) / 0.9f * 99.0f + 1.0f));
    out.push_back(makeOneToHundred(prefix + "intensity", value, 45));
    out.push_back(AssetBooleanProperty{prefix + "fade", p.fade, true});
  } else if (type == "merge_text") {
    const auto p = propsOf<db::MergeTextAnimation>(c);
    out.push_back(makeEnumProperty(prefix + "direction", p.direction, db::MergeTextAnimationDirection::Left));
    out.push_back(makeIntensityProperty(prefix + "intensity", p.intensity, 0.5f));
  }
}

void addScaleLoopProperties(const PresetContext& c, const std::vector<std::string>& easingNames, Properties& out) {
  const std::string prefix = "animation/scale_loop/";
  const auto p = propsOf<db::ScaleLoopAnimation>(c);
  out.push_back(AssetFloatProperty{prefix + "startScale", p.startScale, 1.0f, 0.0f, 2.0f, 0.01f});
  out.push_back(AssetFloatProperty{prefix + "endScale", p.endScale, 0.5f, 0.0f, 2.0f, 0.01f});
  // The three times end at the block's duration bound. They replace the single playback/duration
  // that addCommonProperties leaves out for this type.
  out.push_back(AssetDoubleProperty{prefix + "startDelay", p.startDelay, 1.0, 0.0, c.durationBound, 0.1});
  out.push_back(AssetDoubleProperty{prefix + "holdDuration", p.holdDuration, 1.0, 0.0, c.durationBound, 0.1});
  out.push_back(AssetDoubleProperty{prefix + "easingDuration", p.easingDuration, 0.6, 0.0, c.durationBound, 0.1});
  // addCommonProperties gives no easing to loop types, so this one is added here, under the same
  // unprefixed key.
  animation::AnimationEasing easing = animation::AnimationEasing::EaseOutQuint;
  if (c.animation != ecs::nullEntity) {
    if (const auto* e = c.registry.tryGet<animation::AnimationEasing>(c.animation)) easing = *e;
  }
  out.push_back(AssetEnumProperty{"animationEasing", enumToString(easing), "EaseOutQuint", easingNames});
  out.push_back(makeEnumProperty(prefix + "direction", p.direction, db::GrowAnimationDirection::All));
}

void addLoopProperties(const std::string& type, const PresetContext& c, const std::vector<std::string>& easingNames,
                       Properties& out) {
  const std::string prefix = "animation/" + type + "/";
  auto oneToHundred = [](float intensity) {
    // Maps 0 to 1 onto 1 to 100: 0 gives 1, the default used below, and 0.5 gives 50.5, which
    // rounds to 51. makeIntensityProperty multiplies by 100 instead, so the two aren't
    // interchangeable.
    return static_cast<std::int32_t>(std::lround(intensity * 99.0f + 1.0f));
  };
  if (type == "spin_loop") {
    out.push_back(makeEnumProperty(prefix + "direction", propsOf<db::SpinLoopAnimation>(c).direction,
                                   db::SpinAnimationDirection::Clockwise));
  } else if (type == "blur_loop") {
    out.push_back(makeIntensityProperty(prefix + "intensity", propsOf<db::BlurLoopAnimation>(c).intensity, 1.0f));
  } else if (type == "pulsating_loop") {
    out.push_back(makeOneToHundred(prefix + "intensity", oneToHundred(propsOf<db::PulsatingLoopAnimation>(c).intensity), 1));
  } else if (type == "breathing_loop") {
    out.push_back(makeOneToHundred(prefix + "intensity", oneToHundred(propsOf<db::BreathingLoopAnimation>(c).intensity), 1));
  } else if (type == "jump_loop") {
    const auto p = propsOf<db::JumpLoopAnimation>(c);
    out.push_back(makeIntensityProperty(prefix + "intensity", p.intensity, 0.5f));
    out.push_back(makeEnumProperty(prefix + "direction", p.direction, db::JumpLoopAnimationDirection::Up));
  } else if (type == "sway_loop") {
    out.push_back(makeIntensityProperty(prefix + "intensity", propsOf<db::SwayLoopAnimation>(c).intensity, 1.0f));
  } else if (type == "scale_loop") {
    addScaleLoopProperties(c, easingNames, out);
  }
}

bool isOneOf(const std::string& type, std::initializer_list<const char*> words) {
  for (const char* word : words) {
    if (type == word) return true;
  }
  return false;
}

double defaultDuration(AnimationMode mode, const std::string& type) {
  // pulsating_loop falls through to the last line and gets 0.6. The float literals widen to
  // double, so 1.2f comes out slightly above 1.2.
  if (mode == AnimationMode::Loop && type != "pulsating_loop") return 1.2f;
  if (type == "crop_zoom" || type == "block_swipe_text") return 1.2f;
  if (type == "ken_burns") return 2.4f;
  return 0.6f;
}

// The animation in the mode's slot of the block when it is of the type.
ecs::Entity appliedAnimation(const ecs::Registry& registry, ecs::Entity block, AnimationMode mode,
                             const std::string& typeKey) {
  // An invalid block, a block without animations, an empty or stale slot and a slot with another
  // type all give null, and the caller then shows defaults.
  if (!registry.valid(block)) return ecs::nullEntity;
  const auto* animations = registry.tryGet<animation::BlockAnimations>(block);
  if (animations == nullptr) return ecs::nullEntity;
  const ecs::Entity slot = animationInSlot(*animations, mode);
  if (!registry.valid(slot)) return ecs::nullEntity;
  const auto* type = registry.tryGet<db::DesignBlockType>(slot);
  return type != nullptr && type->key == typeKey ? slot : ecs::nullEntity;
}

void addCommonProperties(AnimationMode mode, const std::string& type, const PresetContext& c,
                         const std::vector<std::string>& easingNames, Properties& out) {
  const double d0 = defaultDuration(mode, type);
  if (type != "scale_loop") {
    double value = d0;
    if (c.animation != ecs::nullEntity) {
      if (const auto* d = c.registry.tryGet<db::Duration>(c.animation)) value = d->value;
    }
    out.push_back(AssetDoubleProperty{"playback/duration", value, d0, 0.1, c.durationBound, 0.1});
  }
  // Types outside this list, such as pop or typewriter_text, show no easing. Loop types are left
  // out as well.
  if (isOneOf(type, {"pan", "slide", "fade", "blur", "grow", "zoom", "wipe", "baseline", "crop_zoom", "spin",
                     "spread_text", "merge_text", "ken_burns"})) {
    animation::AnimationEasing easing = animation::AnimationEasing::Linear;
    if (c.animation != ecs::nullEntity) {
      if (const auto* e = c.registry.tryGet<animation::AnimationEasing>(c.animation)) easing = *e;
    }
    // Has to agree with setStartingEasing in animation_asset_application.cpp, which gives a newly
    // applied animation its easing. The crop_zoom case comes first because it holds for both
    // modes.
    const char* defaultEasing = type == "crop_zoom"          ? "EaseInOutQuint"
                                : mode == AnimationMode::In ? "EaseOutQuint"
                                                            : "EaseInQuint";
    out.push_back(AssetEnumProperty{"animationEasing", enumToString(easing), defaultEasing, easingNames});
  }
}

void addWritingStyleProperty(const PresetContext& c, Properties& out) {
  animation::TextAnimationWritingStyle style = animation::TextAnimationWritingStyle::Line;
  if (c.animation != ecs::nullEntity) {
    if (const auto* p = c.registry.tryGet<animation::TextAnimationProps>(c.animation)) style = p->writingStyle;
  }
  // The options are written out, not reflected, so a new writing style appears only once it is
  // named here.
  out.push_back(AssetEnumProperty{"textWritingStyle", enumToString(style),
                                  enumToString(animation::TextAnimationWritingStyle::Line),
                                  {"Block", "Line", "Word", "Character"}});
}

}  // namespace

std::vector<assets::AssetDefinition> animationPresetDefinitions() {
  std::vector<assets::AssetDefinition> out;
  const std::pair<const char*, const char*> inOut[] = {
      {"none", "None"},       {"slide", "Slide"},
      {"pan", "Pan"},         {"fade", "Fade"},
      {"blur", "Blur"},       {"grow", "Grow"},
      {"zoom", "Zoom"},       {"pop", "Pop"},
      {"wipe", "Wipe"},       {"baseline", "Baseline"},
      {"crop_zoom", "Crop Zoom"}, {"spin", "Spin"},
      {"typewriter_text", "Typewriter"}, {"block_swipe_text", "Block Swipe"},
      {"spread_text", "Spread"}, {"merge_text", "Merge"},
      {"ken_burns", "Ken Burns"}};
  // Each row gives an in and an out asset next to each other: 17 rows make 34 definitions, and the
  // 10 loop rows below bring the list to 44. The order of the rows is the order of the result.
  for (const auto& [type, label] : inOut) addInOutAnimationAssets(type, label, out);
  // Loop types have words of their own, so their keys differ from the in and out types; "none" is
  // shared and means removal in either case.
  const std::pair<const char*, const char*> loops[] = {
      {"none", "None"},          {"spin_loop", "Spin"},           {"fade_loop", "Fade"},
      {"blur_loop", "Blur"},     {"pulsating_loop", "Pulsating"}, {"breathing_loop", "Breathing"},
      {"jump_loop", "Jump"},     {"squeeze_loop", "Squeeze"},     {"sway_loop", "Sway"},
      {"scale_loop", "Scale"}};
  for (const auto& [type, label] : loops) addLoopAnimationAsset(type, label, out);
  return out;
}

std::vector<std::string> presetEasingNames() {
  std::vector<std::string> names;
  for (std::string& name : enumNames<animation::AnimationEasing>()) {
    // Matches whole names, so EaseIn is dropped while EaseInQuint stays. The names must be spelled
    // as reflected; a renamed enumerator would slip past the filter without an error.
    if (isOneOf(name, {"EaseIn", "EaseOut", "EaseInOut", "EaseInQuart", "EaseOutQuart", "EaseInOutQuart"})) continue;
    names.push_back(std::move(name));
  }
  return names;
}

const std::vector<std::string>& directionNames() {
  // directionFromAngle returns indexes into this list, so the order is fixed: 0 Up, 1 Right, 2
  // Down, 3 Left.
  static const std::vector<std::string> names{"Up", "Right", "Down", "Left"};
  return names;
}

std::size_t directionFromAngle(float angle) {
  const float twoPi = 6.2831855f;
  // The two reductions bring the angle, in radians, into one turn from 0. For -pi/2 the first
  // gives 3pi/2 + 2pi and the second 3pi/2.
  const float a1 = angle - std::floor(angle / twoPi) * twoPi + twoPi;
  const float a2 = a1 - std::floor(a1 / twoPi) * twoPi;
  // Each direction covers a quarter turn centred on it. Right straddles 0 and so needs two tests:
  // up to pi/4 and above 7pi/4. After that pi/2 falls under 3pi/4 and is Down, pi falls under
  // 5pi/4 and is Left, and 3pi/2 passes them all and is Up.
  if (a2 <= 0.7853982f) return 1;
  const double a = a2;
  if (a > 5.497787296772003) return 1;
  if (a <= 2.35619455575943) return 2;
  if (a <= 3.9269909262657166) return 3;
  return 0;
}

void fillAnimationAssetProperties(assets::FindAssetResult& result, core::ServiceRegistry& services,
                                  ecs::Entity block, const std::vector<std::string>& easingNames) {
  const auto modeEntry = result.meta.find("mode");
  const auto typeEntry = result.meta.find("type");
  // Returns before the payload is touched, so a result without these entries keeps its properties.
  if (modeEntry == result.meta.end() || typeEntry == result.meta.end()) return;
  const auto mode = animationModeFromString(modeEntry->second);
  if (!mode.hasValue() || typeEntry->second == "none") return;
  const std::string& type = typeEntry->second;
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;

  // The bound is kept in tenths, to be rounded and divided by 10 below. Without a usable duration
  // it is 50, which gives 5.0; a block lasting 3.14 gives 31.4, then 31, then 3.1.
  double bound = 50.0;
  if (registry.valid(block)) {
    if (const auto* duration = registry.tryGet<db::Duration>(block)) bound = 10.0 * duration->value;
  }
  const PresetContext context{registry, appliedAnimation(registry, block, mode.value(), animationTypeKey(type)),
                              std::round(bound) / 10.0};
  Properties properties;
  addCommonProperties(mode.value(), type, context, easingNames, properties);
  if (mode.value() == AnimationMode::Loop) {
    addLoopProperties(type, context, easingNames, properties);
  } else {
    // Both builders run for each type; a type word has a branch in one of them at most, so nothing
    // is added twice.
    addInOutMotionProperties(type, context, properties);
    addTextAnimationProperties(type, context, properties);
    // Only text blocks get a writing style, and not for these types. The valid test comes first
    // because the block may be missing, and allOf is asked only of a live entity.
    if (registry.valid(block) && registry.allOf<db::Text>(block) &&
        !isOneOf(type, {"crop_zoom", "merge_text", "spread_text", "typewriter_text"})) {
      addWritingStyleProperty(context, properties);
    }
  }
  // Replaces earlier properties instead of adding to them, so a repeated call doesn't pile them
  // up.
  result.payload.properties = std::move(properties);
}

}  // namespace qor::assetapply
