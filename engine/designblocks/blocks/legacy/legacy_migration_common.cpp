#include "engine/designblocks/blocks/legacy/legacy_migration_common.h"

#include <type_traits>
#include <variant>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/blocks/legacy/legacy_asset_lookup.h"
#include "engine/designblocks/blocks/legacy/legacy_blocks.h"
#include "engine/model/designblocks/graphic_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/types/component_values.h"
#include "engine/types/gradient.h"

namespace qor::designblocks {

namespace {

void setBlockFill(SceneEntitiesService& entities, Entity block, Entity fill) {
  DesignBlockActions::setFill(entities, block, fill);
}

}  // namespace

void migrateLegacyFillValue(core::ServiceRegistry& services, Entity block) {
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  const auto* legacy = std::as_const(registry).tryGet<types::Fill>(block);
  if (legacy == nullptr) return;
  const types::Fill value = *legacy;
  registry.getOrEmplace<Fill>(block);
  registry.patch<Fill>(block, [&](Fill& fill) { fill.enabled = value.enabled; });

  using FillType = types::FillValue::FillType;
  const char* key = nullptr;
  switch (value.value.type) {
    case FillType::Color:
      key = "//velmar.qor/fill/color";
      break;
    case FillType::LinearGradient:
      key = "//velmar.qor/fill/gradient/linear";
      break;
    case FillType::RadialGradient:
      key = "//velmar.qor/fill/gradient/radial";
      break;
    case FillType::ConicalGradient:
      key = "//velmar.qor/fill/gradient/conical";
      break;
  }
  auto* types = services.getService<DesignBlocksRegistry>();
  if (key != nullptr && types != nullptr && types->tryGet(key) != nullptr) {
    const Entity fill = DesignBlockActions::createBlock(services, key);
    std::visit(
        [&](const auto& data) {
          using T = std::decay_t<decltype(data)>;
          if constexpr (std::is_same_v<T, types::Color>) {
            registry.emplaceOrReplace<SolidColor>(fill, SolidColor{{}, data});
          } else {
            registry.emplaceOrReplace<types::GradientBase>(fill, types::GradientBase{data.colorStops});
            if constexpr (std::is_same_v<T, types::LinearGradient>) {
              registry.emplaceOrReplace<LinearGradient>(
                  fill, LinearGradient{{}, data.startPoint.x, data.startPoint.y, data.endPoint.x, data.endPoint.y});
            } else if constexpr (std::is_same_v<T, types::RadialGradient>) {
              registry.emplaceOrReplace<RadialGradient>(
                  fill, RadialGradient{{}, data.centerPoint.x, data.centerPoint.y, data.radius});
            } else {
              registry.emplaceOrReplace<ConicalGradient>(fill, ConicalGradient{{}, data.centerPoint.x, data.centerPoint.y});
            }
          }
        },
        value.value.data);
    setBlockFill(entities, block, fill);
  }
  registry.remove<types::Fill>(block);
}

void attachShape(ecs::Registry& registry, Entity block, Entity shape) {
  registry.getOrEmplace<DesignBlockShape>(block);
  registry.patch<DesignBlockShape>(block, [&](DesignBlockShape& s) { s.value = shape; });
  registry.getOrEmplace<RenderBlockConnections>(shape);
  registry.get<RenderBlockConnections>(shape).connections.insert(block);
}

void attachFill(ecs::Registry& registry, Entity block, Entity fill) {
  registry.getOrEmplace<Fill>(block, Fill{true, ecs::nullEntity});
  registry.patch<Fill>(block, [&](Fill& f) { f.value = fill; });
  registry.getOrEmplace<RenderBlockConnections>(fill);
  registry.get<RenderBlockConnections>(fill).connections.insert(block);
}

double legacyLookupDeadline(core::ServiceRegistry& services) { return elapsedEngineTime(services) + kLegacyAssetLookupWait; }

// Re-types a legacy block as a graphic block, keeping what it already has.
void retypeAsGraphic(core::ServiceRegistry& services, SceneEntitiesService& entities, Entity block) {
  auto& registry = entities.registry;
  IDesignBlock& graphic = services.get<DesignBlocksRegistry>().get(kGraphicTypeKey);
  registry.getOrEmplace<GraphicProps>(block);
  registry.emplaceOrReplace<DesignBlockType>(block, DesignBlockType{kGraphicTypeKey});
  graphic.addComponents(entities, block);
}

}  // namespace qor::designblocks
