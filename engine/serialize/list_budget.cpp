#include "engine/serialize/list_budget.h"

#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/settings/list_length_limit.h"
#include "engine/types/appearance.h"
#include "engine/types/gradient.h"

namespace qor::serialize {

std::optional<Error> checkBlockLists(const settings::QORSettings& settings, const ecs::Registry& registry,
                                     ecs::Entity block, std::uint32_t id) {
  if (const auto* gradient = registry.tryGet<types::GradientBase>(block)) {
    if (auto refused = settings::checkListLength(settings, "fill/gradient/colors", gradient->colorStops.size(), id)) {
      return refused;
    }
  }
  if (const auto* stroke = registry.tryGet<types::Stroke>(block)) {
    if (auto refused = settings::checkListLength(settings, "stroke/dashArray", stroke->dashArray.size(), id)) {
      return refused;
    }
  }
  if (const auto* image = registry.tryGet<designblocks::ImageFill>(block)) {
    if (auto refused = settings::checkListLength(settings, "fill/image/sourceSet", image->sourceSet.size(), id)) {
      return refused;
    }
  }
  if (const auto* video = registry.tryGet<designblocks::VideoFill>(block)) {
    if (auto refused = settings::checkListLength(settings, "fill/video/sourceSet", video->sourceSet.size(), id)) {
      return refused;
    }
  }
  if (const auto* metadata = registry.tryGet<designblocks::DesignBlockMetadata>(block)) {
    return settings::checkListLength(settings, settings::kMetadataList, metadata->value.size(), id);
  }
  return std::nullopt;
}

std::optional<Error> checkReadBlockLists(const settings::QORSettings& settings, const ecs::Registry& registry,
                                         std::span<const BlocksById::Entry> blocks) {
  if (settings.documents.maxListLength <= 0 && settings.archival.maxEntryCount <= 0) return std::nullopt;
  for (const BlocksById::Entry& entry : blocks) {
    if (auto refused = checkBlockLists(settings, registry, entry.block, entry.id)) return refused;
  }
  return std::nullopt;
}

std::optional<Error> checkWrittenBlockLists(const settings::QORSettings& settings, const ecs::Registry& registry,
                                            std::span<const ecs::Entity> written) {
  if (settings.documents.maxListLength <= 0 && settings.archival.maxEntryCount <= 0) return std::nullopt;
  for (const ecs::Entity block : written) {
    if (auto refused = checkBlockLists(settings, registry, block, ecs::toIntegral(block))) return refused;
  }
  return std::nullopt;
}

}  // namespace qor::serialize
