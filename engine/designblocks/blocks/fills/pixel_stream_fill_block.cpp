/*
 * Supplies the image of a pixel stream fill straight from the PixelStreamFill component, with no
 * loading or decoding here. The image is run-time state: saving writes a bare version number, and
 * loading leaves the component untouched.
 */
#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/fills/fill_blocks.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/json_fields.h"

namespace qor::designblocks {

void PixelStreamFillBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  addFillRenderBlockComponents(entities, entity);
  auto& registry = entities.registry;
  // The crop tag survives a repeated call, whereas the edge handle behaviour is set back to these
  // values.
  registry.getOrEmplace<editor::CroppableTag>(entity);
  registry.emplaceOrReplace<editor::EdgeHandleBehavior>(entity, editor::EdgeHandleBehavior{0, 0, true});
}

std::shared_ptr<compute::IImage> PixelStreamFillBlock::getFillImage(core::ServiceRegistry& services, Entity entity,
                                                                    FillRenderContext& /*context*/) const {
  // A fill without the component yields a null image, as does one whose image has not been set.
  const auto* props = services.get<SceneEntitiesService>().registry.tryGet<PixelStreamFill>(entity);
  return props != nullptr ? props->image : nullptr;
}

void PixelStreamFillBlock::serialize(core::ServiceRegistry& /*services*/, cereal::JSONOutputArchive& archive,
                                     Entity /*entity*/) const {
  types::jsonfields::writeVersion(archive, 1);
}

void PixelStreamFillBlock::deserialize(core::ServiceRegistry& /*services*/, cereal::JSONInputArchive& archive,
                                       Entity /*entity*/) const {
  // The version is read but not acted on, since there are no further fields to choose between.
  types::jsonfields::readVersion(archive);
}

}  // namespace qor::designblocks
