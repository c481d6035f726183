#include "engine/serialize/list_budget.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/settings/list_length_limit.h"
#include "engine/types/appearance.h"
#include "engine/types/gradient.h"

namespace qor::serialize {

namespace {

// The most entries of a list `count` reads from any component `C` of the
// registry.
template <typename C, typename Count>
std::size_t longestList(const ecs::Registry& registry, Count count) {
  const ecs::Storage<C>* storage = registry.findStorage<C>();
  std::size_t longest = 0;
  for (std::size_t pos = 0; storage != nullptr && pos < storage->size(); ++pos) {
    longest = std::max(longest, count(storage->valueRef(pos)));
  }
  return longest;
}

// Whether every list of every component of the registry keeps to its
// budget: the longest of each kind does (a budget that takes a list takes
// every shorter one).
bool allListsWithinBudget(const settings::QORSettings& settings, const ecs::Registry& registry) {
  const auto within = [&](std::string_view key, std::size_t longest) {
    return !settings::checkListLength(settings, key, longest);
  };
  return within("fill/gradient/colors", longestList<types::GradientBase>(
                                            registry, [](const auto& gradient) { return gradient.colorStops.size(); })) &&
         within("stroke/dashArray",
                longestList<types::Stroke>(registry, [](const auto& stroke) { return stroke.dashArray.size(); })) &&
         within("fill/image/sourceSet", longestList<designblocks::ImageFill>(
                                            registry, [](const auto& image) { return image.sourceSet.size(); })) &&
         within("fill/video/sourceSet", longestList<designblocks::VideoFill>(
                                            registry, [](const auto& video) { return video.sourceSet.size(); })) &&
         within(settings::kMetadataList, longestList<designblocks::DesignBlockMetadata>(
                                             registry, [](const auto& metadata) { return metadata.value.size(); }));
}

// Whether the blocks are most of the registry's (every block has common
// props), so that a pass over whole storages costs no more than the blocks'
// own look-ups.
bool nearlyAllBlocks(const ecs::Registry& registry, std::size_t blocks) {
  const auto* common = registry.findStorage<designblocks::CommonDesignBlockProps>();
  return common == nullptr || common->size() <= 2 * blocks;
}

}  // namespace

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
  // Where none is beyond, the blocks are not looked at one by one: only a
  // refusal needs the first of them.
  if (nearlyAllBlocks(registry, blocks.size()) && allListsWithinBudget(settings, registry)) return std::nullopt;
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
