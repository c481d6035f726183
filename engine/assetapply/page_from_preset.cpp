#include "engine/assetapply/page_from_preset.h"

#include <variant>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/scene/scene_actions.h"
#include "engine/serialize/block_budget.h"
#include "engine/settings/settings_access.h"

namespace qor::assetapply {

namespace {

namespace db = designblocks;

struct PageSize {
  float width = 0.0f;
  float height = 0.0f;
  bool fixedAspectRatio = false;
  bool fixedSize = false;
};

// The page's size by the preset, after its checks.
Result<PageSize> presetPageSize(core::ServiceRegistry& services, const assets::AssetTransformPreset& preset,
                                ecs::Entity scene) {
  const auto& page = settings::getSettings(services.get<entities::MainEntitiesService>().registry).page;
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const auto dimensions = [&]() -> types::Size2 {
    const auto* props = registry.valid(scene) ? registry.tryGet<db::SceneProps>(scene) : nullptr;
    return props == nullptr ? types::Size2{} : props->pageDimensions;
  };
  if (const auto* fixed = std::get_if<assets::AssetFixedAspectRatio>(&preset)) {
    if (!page.allowResizeInteraction) return makeError(ErrorId::EDITOR_PAGE_RESIZE_DISABLED);
    if (scene == ecs::nullEntity) return makeError(ErrorId::SCENE_MUST_EXIST);
    const float width = dimensions().width;
    return PageSize{width, width * (fixed->height / fixed->width), true, false};
  }
  if (std::holds_alternative<assets::AssetFreeAspectRatio>(preset)) {
    if (!page.allowResizeInteraction) return makeError(ErrorId::EDITOR_PAGE_RESIZE_DISABLED);
    if (page.restrictResizeInteractionToFixedAspectRatio) {
      return makeError(ErrorId::EDITOR_PAGE_RESIZE_FIXED_ASPECT_ONLY);
    }
    if (scene == ecs::nullEntity) return makeError(ErrorId::SCENE_MUST_EXIST);
    const types::Size2 size = dimensions();
    return PageSize{size.width, size.height, false, false};
  }
  if (std::holds_alternative<assets::AssetContentAspectRatio>(preset)) {
    return makeError(ErrorId::EDITOR_PAGE_CONTENT_ASPECT_RATIO_INVALID);
  }
  const auto& fixedSize = std::get<assets::AssetFixedSize>(preset);
  if (!scene::SceneActions::convertToDesignUnit(services, fixedSize.designUnit).hasValue()) {
    return makeError(ErrorId::EDITOR_UNIT_CONVERSION_FAILED);
  }
  if (scene == ecs::nullEntity) return makeError(ErrorId::SCENE_MUST_EXIST);
  return PageSize{fixedSize.width, fixedSize.height, false, true};
}

}  // namespace

Result<ecs::Entity> createPageFromPreset(core::ServiceRegistry& services, const assets::AssetTransformPreset& preset) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  ecs::Entity root = db::DesignBlockUtils::findRootScene(scene);
  if (!scene.registry.valid(root)) root = ecs::nullEntity;
  QOR_TRY(const PageSize size, presetPageSize(services, preset, root));
  QOR_TRY(const ecs::Entity page,
          serialize::createWithinBudget(services, "//velmar.qor/page"));
  scene.registry.emplaceOrReplace<layout::Size>(page, layout::Size(size.width, size.height));
  scene::SceneActions::addPageToScene(scene, root, page);
  if (size.fixedAspectRatio) scene.registry.getOrEmplace<db::FixedAspectRatioTag>(page);
  if (size.fixedSize) scene.registry.getOrEmplace<db::FixedSizeTag>(page);
  return page;
}

}  // namespace qor::assetapply
