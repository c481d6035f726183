/*
 * Reads and writes a block's type key, kind and metadata in the scene registry, with settings read
 * from the main one. Every operation first passes the block check, either directly through
 * checkedRegistry or by way of hasMetadata. The kind belongs to a block from the start or not at
 * all, and writing never adds it. The metadata component is created by the first successful write,
 * so its absence means the same as an empty map. Writes finish all their checks before they touch
 * a component.
 */
#include "engine/operations/block_metadata.h"

#include <cstdint>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/stored_value_bounds.h"
#include "engine/designblocks/registration/string_budgets.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/operations/block_checks.h"
#include "engine/settings/list_length_limit.h"
#include "engine/settings/settings_access.h"

namespace qor::operations {

namespace {

using designblocks::DesignBlockMetadata;

Error metadataKeyNotFound(const std::string& key, ecs::Entity block) {
  // The id goes through uint32 before it is widened, so an id with its top bit set stays positive
  // in the error: 0x80000001 is reported as 2147483649.
  return Error(ErrorId::BLOCK_KEY_NOT_FOUND,
               {{"key", key}, {"block", static_cast<std::int64_t>(static_cast<std::uint32_t>(block))}});
}

// The block check, then the registry.
Result<ecs::Registry*> checkedRegistry(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  // A pointer, as the Result carries the registry by address; the service keeps ownership. On
  // success it is never null.
  return &entities.registry;
}

}  // namespace

Result<std::string> getType(core::ServiceRegistry& services, ecs::Entity block) {
  auto registry = checkedRegistry(services, block);
  if (!registry) return std::move(registry).error();
  // The first star unwraps the Result, the second follows the pointer in it.
  return typeKeyOf(**registry, block);
}

Result<std::string> getKind(core::ServiceRegistry& services, ecs::Entity block) {
  auto registry = checkedRegistry(services, block);
  if (!registry) return std::move(registry).error();
  const auto* kind = (*registry)->tryGet<designblocks::DesignBlockKind>(block);
  // A block without the component is an error, which keeps it distinct from a block whose kind is
  // an empty string.
  if (kind == nullptr) return Error(ErrorId::BLOCK_NO_KIND);
  return kind->value;
}

Result<void> setKind(core::ServiceRegistry& services, ecs::Entity block, const std::string& kind) {
  auto registry = checkedRegistry(services, block);
  if (!registry) return std::move(registry).error();
  // Tested before the text, so a block without a kind reports that even when the new text would be
  // refused too. It also guarantees the component that the patch below needs.
  if (!(*registry)->allOf<designblocks::DesignBlockKind>(block)) return Error(ErrorId::BLOCK_NO_KIND);
  // A kind is kept as a saved document keeps it: without U+0000, within
  // the budget of names.
  const auto& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  // A refused text leaves the old kind in place.
  if (auto refused = designblocks::checkStoredString(settings, "kind", kind)) return std::move(*refused);
  (*registry)->patch<designblocks::DesignBlockKind>(block,
                                                    [&](designblocks::DesignBlockKind& value) { value.value = kind; });
  return {};
}

Result<void> setMetadata(core::ServiceRegistry& services, ecs::Entity block, const std::string& key,
                         const std::string& value) {
  auto registry = checkedRegistry(services, block);
  if (!registry) return std::move(registry).error();
  // A document's texts end at U+0000 as they load.
  if (auto refused = designblocks::checkStoredText("metadata key", key)) return std::move(*refused);
  // The key is checked before the value, so when both hold U+0000 the error is about the key.
  if (auto refused = designblocks::checkStoredText("metadata value", value)) return std::move(*refused);
  if (auto refused = designblocks::checkMetadataBudget(
          settings::getSettings(services.get<entities::MainEntitiesService>().registry), key, value)) {
    return std::move(*refused);
  }
  // A new key lengthens the block's list of entries, which keeps to the
  // list budget as a load of it does.
  const auto* held = (*registry)->tryGet<DesignBlockMetadata>(block);
  // Only a new key is counted. Overwriting an existing one leaves the length as it is and stays
  // possible when the list is full. With three entries held, a fourth key is checked as length 4;
  // without the component the first key is checked as length 1.
  if (held == nullptr || !held->value.contains(key)) {
    if (auto refused = settings::checkListLength(
            settings::getSettings(services.get<entities::MainEntitiesService>().registry), settings::kMetadataList,
            (held != nullptr ? held->value.size() : 0) + 1)) {
      return std::move(*refused);
    }
  }
  // Added only after the last check, so a refused call leaves no empty component behind. The patch
  // that follows needs the component to exist.
  if (!(*registry)->allOf<DesignBlockMetadata>(block)) (*registry)->emplace<DesignBlockMetadata>(block);
  (*registry)->patch<DesignBlockMetadata>(block, [&](DesignBlockMetadata& metadata) { metadata.value[key] = value; });
  return {};
}

Result<bool> hasMetadata(core::ServiceRegistry& services, ecs::Entity block, const std::string& key) {
  auto registry = checkedRegistry(services, block);
  if (!registry) return std::move(registry).error();
  const auto* metadata = (*registry)->tryGet<DesignBlockMetadata>(block);
  // A missing component and a missing key both give false; only a failed block check is an error.
  return metadata != nullptr && metadata->value.contains(key);
}

Result<std::string> getMetadata(core::ServiceRegistry& services, ecs::Entity block, const std::string& key) {
  // Going through hasMetadata settles the order of errors: the block first, then the key.
  auto present = hasMetadata(services, block, key);
  if (!present) return std::move(present).error();
  if (!*present) return metadataKeyNotFound(key, block);
  // `get` and `at` need the component and the key to exist, and the checks above have just shown
  // both.
  return services.get<entities::SceneEntitiesService>().registry.get<DesignBlockMetadata>(block).value.at(key);
}

Result<void> removeMetadata(core::ServiceRegistry& services, ecs::Entity block, const std::string& key) {
  auto present = hasMetadata(services, block, key);
  if (!present) return std::move(present).error();
  // Removing a key that is not there is an error, so a second removal of the same key fails.
  if (!*present) return metadataKeyNotFound(key, block);
  // The component stays when its last entry goes; the readers here treat the empty map like a
  // missing component.
  services.get<entities::SceneEntitiesService>().registry.patch<DesignBlockMetadata>(
      block, [&](DesignBlockMetadata& metadata) { metadata.value.erase(key); });
  return {};
}

Result<std::vector<std::string>> findAllMetadata(core::ServiceRegistry& services, ecs::Entity block) {
  auto registry = checkedRegistry(services, block);
  if (!registry) return std::move(registry).error();
  std::vector<std::string> keys;
  // A block without metadata gives an empty list, not an error.
  if (const auto* metadata = (*registry)->tryGet<DesignBlockMetadata>(block)) {
    for (const auto& [key, value] : metadata->value) keys.push_back(key);
  }
  return keys;
}

}  // namespace qor::operations
