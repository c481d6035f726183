/*
 * Sets up image fills, saves and loads their URIs, lets callers visit or rewrite those URIs, and
 * resolves fills that still name their image by an external reference. The lookup is driven by a
 * tag on the entity: while the tag is there each call tries again, and success, a URI already
 * present or the timeout removes it. Loading and rewriting change a copy of ImageFill and store it
 * in one step.
 */
#include <cereal/archives/json.hpp>
#include <utility>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/fills/fill_blocks.h"
#include "engine/designblocks/blocks/legacy/legacy_asset_lookup.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/json_fields.h"
#include "engine/types/json_forms.h"

namespace qor::designblocks {

void ImageFillBlock::addComponents(SceneEntitiesService& entities, Entity entity) const {
  addFillRenderBlockComponents(entities, entity);
  auto& registry = entities.registry;
  // An existing crop tag is kept, while the two behaviours below are reset to their defaults on
  // each call.
  registry.getOrEmplace<editor::CroppableTag>(entity);
  registry.emplaceOrReplace<editor::EdgeHandleBehavior>(entity, editor::EdgeHandleBehavior{0, 0, true});
  registry.emplaceOrReplace<PlaceholderBehavior>(entity, PlaceholderBehavior{false});
}

void ImageFillBlock::performLegacyAssetLookups(core::ServiceRegistry& services, Entity entity) {
  auto& registry = services.get<SceneEntitiesService>().registry;
  if (!registry.allOf<NeedsLegacyImageAssetLookupTag>(entity)) return;
  const auto* fill = std::as_const(registry).tryGet<ImageFill>(entity);
  // Nothing is left to resolve when the props are gone or a URI is already set, so the tag goes
  // and later calls return at the check above. This also keeps a lookup from overwriting an
  // existing URI.
  if (fill == nullptr || !fill->imageFileURI.empty()) {
    registry.remove<NeedsLegacyImageAssetLookupTag>(entity);
    return;
  }
  bool applied = false;
  if (auto metadata = findLegacyAsset(services, fill->externalReference, "uri")) {
    // Taken as an own string so that the lambda doesn't depend on the metadata while the component
    // is changed.
    const std::string uri = metadata->at("uri");
    registry.patch<ImageFill>(entity, [&](ImageFill& props) { props.imageFileURI = uri; });
    applied = true;
  }
  const auto* timeout = std::as_const(registry).tryGet<assets::LegacyAssetLookupTimeout>(entity);
  // Waiting needs a timeout component: with a value of 5, an elapsed time of 3 keeps the fill
  // pending and 5 ends it. Without the component a failed lookup isn't repeated.
  const bool waiting = !applied && timeout != nullptr && elapsedEngineTime(services) < timeout->value;
  if (waiting) {
    registry.emplaceOrReplace<PendingState>(entity);
  } else {
    // Success and giving up both end here, so a fill that is no longer pending may still have an
    // empty imageFileURI.
    registry.remove<PendingState, NeedsLegacyImageAssetLookupTag>(entity);
  }
}

void ImageFillBlock::serialize(core::ServiceRegistry& services, cereal::JSONOutputArchive& archive,
                               Entity entity) const {
  // Unlike the gradient fills, this has no default to fall back on: the entity must already carry
  // ImageFill.
  const auto& props = services.get<SceneEntitiesService>().registry.get<ImageFill>(entity);
  types::jsonfields::writeVersion(archive, 2);
  types::jsonfields::writeString(archive, "imageFileURI", props.imageFileURI);
  types::jsonfields::writeString(archive, "previewFileURI", props.previewFileURI);
  types::jsonfields::writeString(archive, "externalReference", props.externalReference);
  types::jsonfields::writeObject(archive, "sourceSet", props.sourceSet);
}

void ImageFillBlock::deserialize(core::ServiceRegistry& services, cereal::JSONInputArchive& archive,
                                 Entity entity) const {
  auto& registry = services.get<SceneEntitiesService>().registry;
  ImageFill props = registry.allOf<ImageFill>(entity) ? registry.get<ImageFill>(entity) : ImageFill{};
  const std::int16_t version = types::jsonfields::readVersion(archive);
  props.imageFileURI = types::jsonfields::readString(archive, "imageFileURI");
  props.previewFileURI = types::jsonfields::readString(archive, "previewFileURI");
  props.externalReference = types::jsonfields::readString(archive, "externalReference");
  // Version 1 documents have no source set, so for them the fill keeps the set it had before
  // loading, or the default one if it had no props.
  if (version >= 2) types::jsonfields::readObject(archive, "sourceSet", props.sourceSet);
  // Comes after every read, so a read that throws leaves the entity's props as they were.
  registry.emplaceOrReplace<ImageFill>(entity, std::move(props));
}

// Either callback may be empty and is then skipped. When both are given, read sees all the old
// URIs before rewrite changes the first one.
void ImageFillBlock::iterateResources(SceneEntitiesService& entities, Entity entity,
                                      const std::function<void(const std::string&)>& read,
                                      const std::function<void(std::string&)>& rewrite) const {
  auto& registry = entities.registry;
  auto* props = registry.tryGet<ImageFill>(entity);
  if (props == nullptr) return;
  if (read) {
    read(props->imageFileURI);
    read(props->previewFileURI);
    for (const auto& source : props->sourceSet) read(source.uri);
  }
  if (rewrite) {
    // The callbacks may touch the registry; work on a copy and store it.
    ImageFill next = *props;
    rewrite(next.imageFileURI);
    rewrite(next.previewFileURI);
    // Set elements can't be edited in place, since that could break their order, so each source is
    // copied, rewritten and inserted into a new set.
    types::SourceSet sources;
    for (auto source : next.sourceSet) {
      rewrite(source.uri);
      sources.insert(std::move(source));
    }
    next.sourceSet = std::move(sources);
    registry.replace<ImageFill>(entity, std::move(next));
  }
}

}  // namespace qor::designblocks
