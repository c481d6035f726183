#include "engine/assetapply/animation_property_application.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "engine/assetapply/animation_mode.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/animation_actions.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/model/animation/animation_components.h"
#include "engine/model/designblocks/timing_components.h"
#include "engine/operations/block_selection.h"
#include "engine/reflection/component_reflection.h"
#include "engine/reflection/reflection_utils.h"
#include "engine/utils/string_utils.h"

namespace qor::assetapply {

namespace {

namespace db = designblocks;
using reflection::MetaAny;
using reflection::MetaType;

struct Target {
  entities::SceneEntitiesService& scene;
  ecs::Entity block;      // the selected block
  ecs::Entity animation;  // the animation in its slot
  std::string component;  // the reflection name of the animation's props
};

// The enumerator of a reflected enumeration whose name is `name`.
std::optional<MetaAny> enumeratorNamed(const MetaType& type, const std::string& name) {
  for (const auto& member : type.getMembers()) {
    if (MetaType::getMemberName(member) == name) return MetaType::getMemberValue(member, MetaAny());
  }
  return std::nullopt;
}

template <typename E>
std::optional<E> enumNamed(const std::string& name) {
  auto value = enumeratorNamed(MetaType::fromType<E>(), name);
  if (!value) return std::nullopt;
  if (const E* e = value->template tryCast<E>()) return *e;
  return std::nullopt;
}

std::optional<float> angleOfDirection(const std::string& name) {
  if (name == "Up") return 4.712389f;
  if (name == "Right") return 0.0f;
  if (name == "Down") return 1.5707964f;
  if (name == "Left") return 3.1415927f;
  return std::nullopt;
}

Result<void> setGeneric(const Target& t, const std::string& key, const MetaAny& value) {
  return reflection::ComponentReflectionUtils::setComponentValue(t.scene, t.animation, t.component,
                                                                 utils::substringAfterLast(key, '/'), value);
}

Result<void> applyEnum(const Target& t, const assets::AssetEnumProperty& p) {
  auto& registry = t.scene.registry;
  if (p.property == "animationEasing") {
    const auto easing = enumNamed<animation::AnimationEasing>(p.value);
    if (!easing) return makeError(ErrorId::BLOCK_ANIMATION_UNKNOWN_EASING, {{"value", p.value}});
    if (!registry.allOf<animation::AnimationEasing>(t.animation)) {
      return makeError(ErrorId::BLOCK_ANIMATION_NO_EASING_PROPERTY);
    }
    registry.patch<animation::AnimationEasing>(t.animation, [&](animation::AnimationEasing& e) { e = *easing; });
    return {};
  }
  if (p.property == "textWritingStyle") {
    const auto style = enumNamed<animation::TextAnimationWritingStyle>(p.value);
    if (!style) return makeError(ErrorId::BLOCK_ANIMATION_UNKNOWN_ENUM, {{"value", p.value}});
    if (!registry.allOf<animation::TextAnimationProps>(t.animation)) {
      return makeError(ErrorId::BLOCK_ANIMATION_NO_TEXT_WRITING_STYLE);
    }
    registry.patch<animation::TextAnimationProps>(t.animation,
                                                  [&](animation::TextAnimationProps& s) { s.writingStyle = *style; });
    return {};
  }
  if (p.property == "animation/slide/direction" || p.property == "animation/pan/direction") {
    const bool slide = p.property == "animation/slide/direction";
    if (slide ? !registry.allOf<db::SlideAnimation>(t.animation) : !registry.allOf<db::PanAnimation>(t.animation)) {
      return makeError(slide ? ErrorId::BLOCK_ANIMATION_NOT_A_SLIDE_ANIMATION : ErrorId::BLOCK_ANIMATION_NOT_A_PAN_ANIMATION);
    }
    const auto angle = angleOfDirection(p.value);
    if (!angle) return makeError(ErrorId::BLOCK_ANIMATION_UNKNOWN_ENUM, {{"value", p.value}});
    if (slide) {
      registry.patch<db::SlideAnimation>(t.animation, [&](db::SlideAnimation& s) { s.direction = *angle; });
    } else {
      registry.patch<db::PanAnimation>(t.animation, [&](db::PanAnimation& s) { s.direction = *angle; });
    }
    return {};
  }
  QOR_TRY(const MetaType memberType,
          reflection::ReflectionUtils::getMemberType(MetaType::fromName(t.component),
                                                     utils::substringAfterLast(p.property, '/')));
  const auto value = enumeratorNamed(memberType, p.value);
  if (!value) return makeError(ErrorId::BLOCK_ANIMATION_UNKNOWN_ENUM, {{"value", p.value}});
  return setGeneric(t, p.property, *value);
}

Result<void> applyInt(const Target& t, const assets::AssetIntProperty& p) {
  const std::string member = utils::substringAfterLast(p.property, '/');
  if (member != "intensity") return setGeneric(t, p.property, MetaAny(p.value));
  float intensity = static_cast<float>(p.value) / 100.0f;
  if (p.property == "animation/pulsating_loop/intensity" || p.property == "animation/breathing_loop/intensity") {
    intensity = static_cast<float>(p.value - 1) / 99.0f;
  } else if (p.property == "animation/spread_text/intensity") {
    intensity = static_cast<float>(p.value - 1) * 0.9f / 99.0f + 0.1f;
  }
  return setGeneric(t, p.property, MetaAny(intensity));
}

// Keeps a scale loop within its block's duration after one of its timings
// was written.
void fitScaleLoop(const Target& t, const std::string& member) {
  auto& registry = t.scene.registry;
  const auto* duration = registry.tryGet<db::Duration>(t.block);
  if (duration == nullptr || !registry.allOf<db::ScaleLoopAnimation>(t.animation)) return;
  const double d = duration->value;
  registry.patch<db::ScaleLoopAnimation>(t.animation, [&](db::ScaleLoopAnimation& a) {
    double& s = a.startDelay;
    double& h = a.holdDuration;
    double& e = a.easingDuration;
    if (d >= s + 2 * e + h) return;
    if (member == "easingDuration") {
      h = std::max(0.0, d - 2 * e - s);
      if (s + 2 * e + h > d) s = std::max(0.0, s - (s + 2 * e + h - d));
    } else if (member == "holdDuration") {
      e = std::max(0.0, e - (s + 2 * e + h - d) / 2);
      if (s + 2 * e + h > d) s = std::max(0.0, s - (s + 2 * e + h - d));
    } else if (member == "startDelay") {
      h = std::max(0.0, d - 2 * e - s);
      if (s + 2 * e + h > d) e = std::max(0.0, e - (s + 2 * e + h - d) / 2);
    }
  });
}

Result<void> applyDouble(const Target& t, const assets::AssetDoubleProperty& p) {
  if (p.property == "playback/duration") {
    db::DesignBlockActions::setDuration(t.scene, t.animation, p.value);
    return {};
  }
  QOR_TRY_VOID(setGeneric(t, p.property, MetaAny(p.value)));
  const auto* type = t.scene.registry.tryGet<db::DesignBlockType>(t.animation);
  if (type != nullptr && type->key == animationTypeKey("scale_loop")) {
    fitScaleLoop(t, utils::substringAfterLast(p.property, '/'));
  }
  return {};
}

Result<void> applyToTarget(const Target& t, const assets::AssetProperty& property) {
  return std::visit(
      [&](const auto& p) -> Result<void> {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, assets::AssetEnumProperty>) {
          return applyEnum(t, p);
        } else if constexpr (std::is_same_v<P, assets::AssetIntProperty>) {
          return applyInt(t, p);
        } else if constexpr (std::is_same_v<P, assets::AssetDoubleProperty>) {
          return applyDouble(t, p);
        } else if constexpr (std::is_same_v<P, assets::AssetFloatProperty>) {
          if (p.property != "textWritingOverlap") return setGeneric(t, p.property, MetaAny(p.value));
          if (!t.scene.registry.allOf<animation::TextAnimationProps>(t.animation)) {
            return makeError(ErrorId::BLOCK_ANIMATION_NO_TEXT_WRITING_STYLE);
          }
          t.scene.registry.patch<animation::TextAnimationProps>(
              t.animation, [&](animation::TextAnimationProps& s) { s.overlap = (p.value - 1.0f) * 0.9f / 99.0f; });
          return {};
        } else {
          return setGeneric(t, p.property, MetaAny(p.value));
        }
      },
      property);
}

}  // namespace

Result<void> applyAnimationProperty(core::ServiceRegistry& services, const assets::FindAssetResult& asset,
                                    const assets::AssetProperty& property) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  const std::vector<ecs::Entity> selected = operations::findAllSelected(services);
  if (selected.empty()) return makeError(ErrorId::BLOCK_NO_BLOCK_SELECTED);
  const ecs::Entity block = selected.front();
  const auto* animations = scene.registry.tryGet<animation::BlockAnimations>(block);
  if (animations == nullptr) return makeError(ErrorId::BLOCK_ANIMATION_NO_ANIMATION_TO_EDIT);
  const auto modeEntry = asset.meta.find("mode");
  if (modeEntry == asset.meta.end()) return makeError(ErrorId::BLOCK_ANIMATION_ASSET_MALFORMED_MODE_KEY);
  if (!asset.meta.contains("type")) return makeError(ErrorId::BLOCK_ANIMATION_ASSET_MALFORMED_TYPE_KEY);
  QOR_TRY(const AnimationMode mode, animationModeFromString(modeEntry->second));
  const ecs::Entity animation = animationInSlot(*animations, mode);
  if (!scene.registry.valid(animation)) return makeError(ErrorId::BLOCK_ANIMATION_NO_ANIMATION_TO_EDIT);

  const auto* type = scene.registry.tryGet<db::DesignBlockType>(animation);
  auto* blockType = type == nullptr ? nullptr : services.get<db::DesignBlocksRegistry>().tryGet(type->key);
  if (blockType == nullptr) return makeError(ErrorId::BLOCK_ANIMATION_UNKNOWN_TYPE);
  auto name = blockType->getPropsMetaType().getName();
  if (!name.hasValue()) return makeError(ErrorId::BLOCK_ANIMATION_UNKNOWN_TYPE);
  return applyToTarget(Target{scene, block, animation, std::move(name).value()}, property);
}

}  // namespace qor::assetapply
