/*
 * Decides whether more blocks may be made, from two separate bounds: the free entities of the
 * scene registry less a reserve, and the "documents/maxBlocks" setting. checkBlockBudget applies
 * both in that order. createWithinBudget asks it before making a block, with one added, and
 * keptWithinBudget asks again afterwards with none added, since a type may make further blocks
 * along with its own. checkWrittenBlocks judges a finished list instead and works only from the
 * settings and registry handed to it.
 */
#include "engine/serialize/block_budget.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/base/ancestor_fold.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/settings/setting_limits.h"
#include "engine/settings/settings_access.h"

namespace qor::serialize {

std::size_t heldBlocks(const ecs::Registry& registry) {
  // Generated blocks are design blocks too (made by the design-block
  // system with the tag).
  const auto* blocks = registry.findStorage<designblocks::DesignBlockTag>();
  // A null storage counts as no blocks of that kind.
  const auto* generated = registry.findStorage<designblocks::GeneratedDesignBlockTag>();
  const std::size_t all = blocks != nullptr ? blocks->size() : 0;
  const std::size_t made = generated != nullptr ? generated->size() : 0;
  // Both sizes are unsigned, so they are compared before subtracting: 10 blocks with 3 generated
  // give 7, while 2 against 3 gives 0 instead of wrapping to a huge count.
  return all > made ? all - made : 0;
}

// With 65536 entities free or fewer the answer is 0; with 65636 free it is 100.
std::size_t blockRoom(std::size_t room) { return room > kEngineEntityReserve ? room - kEngineEntityReserve : 0; }

std::optional<Error> checkEntityRoom(std::size_t room, std::size_t adding, std::source_location location) {
  const std::size_t left = blockRoom(room);
  if (adding <= left) return std::nullopt;
  // The error carries signed 64-bit values, so a larger `adding` is clamped before the cast and
  // cannot show up as a negative number.
  constexpr auto kLargest = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());
  return Error(ErrorId::BLOCK_TOO_MANY_BLOCKS,
               {{"adding", static_cast<std::int64_t>(std::min(adding, kLargest))},
                {"limit", static_cast<std::int64_t>(blockRoom(ecs::Registry::kCapacity))},
                {"room", static_cast<std::int64_t>(left)}},
               location);
}

std::optional<Error> checkBlockBudget(core::ServiceRegistry& services, std::size_t adding,
                                      std::source_location location) {
  const ecs::Registry& registry = services.get<entities::SceneEntitiesService>().registry;
  // Entity room is asked first, so a scene short of both reports BLOCK_TOO_MANY_BLOCKS and not the
  // setting.
  if (auto full = checkEntityRoom(registry.room(), adding, location)) return full;
  auto* main = services.getService<entities::MainEntitiesService>();
  // Without a MainEntitiesService the default settings give the limit.
  const settings::QORSettings& settings = main ? settings::getSettings(main->registry) : settings::defaultSettings;
  const std::size_t held = heldBlocks(registry);
  constexpr auto kLargest = static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max());
  // The sum saturates at kLargest: comparing against kLargest - held first keeps held + adding
  // from wrapping to a small total that would pass the limit.
  const std::size_t total = adding > kLargest - held ? kLargest : held + adding;
  return settings::checkSettingLimit(settings.documents.maxBlocks, "documents/maxBlocks", "The number of blocks",
                                     static_cast<std::int64_t>(total), location);
}

std::optional<Error> checkWrittenBlocks(const settings::QORSettings& settings, const ecs::Registry& registry,
                                        std::span<const ecs::Entity> written) {
  if (auto refused = settings::checkSettingLimit(settings.documents.maxBlocks, "documents/maxBlocks",
                                                 "The number of blocks", static_cast<std::int64_t>(written.size()))) {
    return refused;
  }
  designblocks::AncestorFold<std::size_t> ancestors;
  // The count starts at 0 for a block with nothing above it and grows by one per level, so a block
  // two levels below the root has 2.
  const auto none = [](ecs::Entity, bool) { return std::size_t{0}; };
  const auto oneMore = [](std::size_t above, ecs::Entity) { return above + 1; };
  const std::size_t mostAncestors = settings::hierarchyDepthLimit(settings);
  for (const ecs::Entity block : written) {
    const std::size_t above = ancestors.of(registry, block, none, oneMore);
    // The refusal's words are made only for a block beyond the limit.
    if (above <= mostAncestors) continue;
    return settings::checkSettingLimit(settings.documents.maxHierarchyDepth, "documents/maxHierarchyDepth",
                                       fmt::format("Block {}'s number of ancestors", ecs::toIntegral(block)),
                                       static_cast<std::int64_t>(above));
  }
  return std::nullopt;
}

Result<ecs::Entity> keptWithinBudget(core::ServiceRegistry& services, ecs::Entity made,
                                     std::source_location location) {
  // Nothing is added here because `made`, and whatever was made with it, is already counted by
  // heldBlocks.
  auto refused = checkBlockBudget(services, 0, location);
  if (!refused) return made;
  designblocks::DesignBlockActions::destroyBlock(services, made);
  return std::move(*refused);
}

Result<ecs::Entity> createWithinBudget(core::ServiceRegistry& services, const std::string& typeKey,
                                       std::source_location location) {
  if (auto refused = checkBlockBudget(services, 1, location)) return std::move(*refused);
  return keptWithinBudget(services, designblocks::DesignBlockActions::createBlock(services, typeKey), location);
}

}  // namespace qor::serialize
