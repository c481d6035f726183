/*
 * Records how the loading of a text block's font stands as block state. One function picks the
 * entity to carry the state, preferring a valid root element; the other translates the font state
 * and, for failures, gathers the setting and the reason behind them before handing everything to
 * BlockStateOps.
 */
#include "engine/designblocks/blocks/text/text_font_state.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_state_tracking.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/resources/resource.h"
#include "engine/resources/resource_registry.h"
#include "engine/settings/settings_access.h"
#include "engine/settings/settings_uri.h"
#include "engine/text/font_source.h"
#include "engine/text/font_variation_uri.h"

namespace qor::designblocks {

namespace {

// Failed and Unusable become the same resource state; reportTextFontState keeps them apart by the
// error type.
resource::ResourceState resourceStateOf(text::FontDataState state) {
  switch (state) {
    case text::FontDataState::Pending: return resource::ResourceState::Pending;
    case text::FontDataState::Ready: return resource::ResourceState::Ready;
    case text::FontDataState::Failed:
    case text::FontDataState::Unusable: break;
  }
  return resource::ResourceState::Failed;
}

}  // namespace

ecs::Entity textFontStateTarget(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& reg = services.get<entities::SceneEntitiesService>().registry;
  if (const auto* root = std::as_const(reg).tryGet<RootElement>(block); root != nullptr && reg.valid(root->value)) return root->value;
  return block;
}

void reportTextFontState(core::ServiceRegistry& services, ecs::Entity target, text::FontDataState state,
                         const std::string& uri) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (!entities.registry.valid(target)) return;
  resource::Resource font;
  font.state = resourceStateOf(state);
  // A font that a setting chose names the setting, which is where to mend it.
  std::string origin;
  auto* main = services.getService<entities::MainEntitiesService>();
  // Without the main entities service the state is still reported, only with no origin or failure
  // details.
  if (main != nullptr && font.state == resource::ResourceState::Failed) {
    // Settings, resources and unusable reasons are looked up by the base URI, while the state
    // itself is reported with the full one.
    const std::string file = text::parseFontVariationUri(uri).baseUri;
    origin = settings::describeFontSetting(settings::getSettings(main->registry), file);
    if (auto* resources = services.getService<resource::ResourceRegistry>()) {
      if (const resource::Resource* entry = resources->findResource(file)) font.failure = entry->failure;
    }
    // A file that came but holds no usable font says why.
    const auto* fonts = services.getService<text::FontSource>();
    // Must follow the resource lookup, since it replaces the failure copied from there: the fetch
    // may have worked although the font cannot be used.
    if (state == text::FontDataState::Unusable && fonts != nullptr) font.failure = fonts->unusableReason(file);
  }
  const BlockErrorType error =
      state == text::FontDataState::Unusable ? BlockErrorType::UNKNOWN : BlockErrorType::FILE_FETCH_FAILED;
  BlockStateOps::applyResourceState(entities, target, font, uri, error, origin);
}

}  // namespace qor::designblocks
