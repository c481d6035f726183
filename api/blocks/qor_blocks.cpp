// Block creation, duplication and destruction, lookup and identity, the
// block tree, metadata, scopes and the host-set block state. Each method
// converts its arguments and calls the engine's block operation.
#include <functional>
#include <string_view>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/events/event_subscription_service.h"
#include "engine/logger/logger_service.h"
#include "engine/operations/block_hierarchy.h"
#include "engine/operations/block_lifecycle.h"
#include "engine/operations/block_lookup.h"
#include "engine/operations/block_metadata.h"
#include "engine/operations/block_scopes.h"
#include "engine/operations/block_state.h"
#include "engine/scene/block_checks.h"
#include "engine/settings/settings_access.h"

namespace qor {

namespace {

// The engine's error kind of a host error type, and back.
designblocks::BlockErrorType toStoredErrorKind(BlockStateErrorType type) {
  switch (type) {
    case BlockStateErrorType::AudioDecoding:
      return designblocks::BlockErrorType::AUDIO_DECODING_UNSUPPORTED;
    case BlockStateErrorType::ImageDecoding:
      return designblocks::BlockErrorType::IMAGE_DECODING_UNSUPPORTED;
    case BlockStateErrorType::FileFetch:
      return designblocks::BlockErrorType::FILE_FETCH_FAILED;
    case BlockStateErrorType::VideoDecoding:
      return designblocks::BlockErrorType::VIDEO_DECODING_UNSUPPORTED;
    case BlockStateErrorType::Unknown:
      break;
  }
  return designblocks::BlockErrorType::UNKNOWN;
}

BlockStateErrorType toHostErrorType(designblocks::BlockErrorType kind) {
  switch (kind) {
    case designblocks::BlockErrorType::FILE_FETCH_FAILED:
      return BlockStateErrorType::FileFetch;
    case designblocks::BlockErrorType::VIDEO_DECODING_UNSUPPORTED:
      return BlockStateErrorType::VideoDecoding;
    case designblocks::BlockErrorType::AUDIO_DECODING_UNSUPPORTED:
      return BlockStateErrorType::AudioDecoding;
    case designblocks::BlockErrorType::IMAGE_DECODING_UNSUPPORTED:
      return BlockStateErrorType::ImageDecoding;
    default:
      return BlockStateErrorType::Unknown;
  }
}

}  // namespace

// --- creation, duplication, destruction ---------------------------------------

QORResult<Block> QORBlocksApi::create(const std::string& type) {
  const std::string key = toBlockTypeURI(type);
  auto block = toBlockResult(operations::createBlock(servicesOf(facade()), key));
  // A new text says so.
  if (block.hasValue() && key == "//velmar.qor/text") (void)facade().setString(block.value(), "text/text", "Text");
  return block;
}

QORResult<Block> QORBlocksApi::createFill(const std::string& type) {
  return toBlockResult(operations::createFill(servicesOf(facade()), toFillTypeURI(type)));
}

QORResult<Block> QORBlocksApi::duplicate(Block block, bool attach) {
  return toBlockResult(operations::duplicate(servicesOf(facade()), toEntity(block), attach));
}

QORResult<void> QORBlocksApi::destroy(Block block) {
  return operations::destroy(servicesOf(facade()), toEntity(block));
}

bool QORBlocksApi::isValid(Block block) {
  return scene::isKnownBlock(servicesOf(facade()).get<entities::SceneEntitiesService>(), toEntity(block));
}

// --- lookup and identity -----------------------------------------------------

std::vector<Block> QORBlocksApi::findAll() { return toBlocks(operations::findAll(servicesOf(facade()))); }

std::vector<Block> QORBlocksApi::findAllPlaceholders() {
  return toBlocks(operations::findAllPlaceholders(servicesOf(facade())));
}

std::vector<Block> QORBlocksApi::findAllUnused() { return toBlocks(operations::findAllUnused(servicesOf(facade()))); }

std::vector<Block> QORBlocksApi::findByName(const std::string& name) {
  return toBlocks(operations::findByName(servicesOf(facade()), name));
}

QORResult<std::vector<Block>> QORBlocksApi::findByType(const std::string& type) {
  return toBlocksResult(operations::findByType(servicesOf(facade()), toBlockTypeURI(type)));
}

std::vector<Block> QORBlocksApi::findByKind(const std::string& kind) {
  return toBlocks(operations::findByKind(servicesOf(facade()), kind));
}

QORResult<Block> QORBlocksApi::getCurrentPage(Block sceneBlock) {
  return toBlockResult(operations::getCurrentPage(servicesOf(facade()), toEntity(sceneBlock)));
}

QORResult<std::vector<Block>> QORBlocksApi::findNearestToViewPortCenterByType(Block sceneBlock,
                                                                              const std::string& type) {
  const std::string key = toBlockTypeURI(type);
  return toBlocks(operations::findNearestToViewportCenter(servicesOf(facade()), toEntity(sceneBlock), std::nullopt, key,
                                                          key == "//velmar.qor/page"));
}

QORResult<std::vector<Block>> QORBlocksApi::findNearestToViewPortCenterByKind(Block sceneBlock,
                                                                              const std::string& kind) {
  return toBlocks(operations::findNearestToViewportCenter(servicesOf(facade()), toEntity(sceneBlock), kind,
                                                          std::nullopt, kind == "page"));
}

QORResult<std::string> QORBlocksApi::getType(Block block) {
  return operations::getType(servicesOf(facade()), toEntity(block));
}

QORResult<std::string> QORBlocksApi::getKind(Block block) {
  return operations::getKind(servicesOf(facade()), toEntity(block));
}

QORResult<void> QORBlocksApi::setKind(Block block, const std::string& kind) {
  return operations::setKind(servicesOf(facade()), toEntity(block), kind);
}

std::vector<Block> QORBlocksApi::getPages() { return toBlocks(operations::getPages(servicesOf(facade()))); }

Subscription QORBlocksApi::subscribeToCarouselPageChange(std::function<void(unsigned int)> callback) {
  core::ServiceRegistry& services = servicesOf(facade());
  if (!settings::getSettings(services.get<entities::MainEntitiesService>().registry).features.pageCarouselEnabled) {
    if (auto* logger = services.getService<logger::ILoggerService>()) {
      logger->log(logger::LogLevel::Warning, std::string_view("carouselPageChanged event is only triggered if setting "
                                                              "'features/pageCarouselEnabled' is enabled."));
    }
  }
  auto& subscriptions = services.get<events::EventSubscriptionService>();
  return subscriptions.subscribeToCarouselPageChange([callback = std::move(callback)](std::uint32_t page) {
    if (callback) callback(page);
  });
}

// --- hierarchy -----------------------------------------------------------------

QORResult<bool> QORBlocksApi::hasParent(Block block) {
  return operations::hasParent(servicesOf(facade()), toEntity(block));
}

QORResult<Block> QORBlocksApi::getParent(Block block) {
  return toBlockResult(operations::getParent(servicesOf(facade()), toEntity(block)));
}

QORResult<std::vector<Block>> QORBlocksApi::getChildren(Block block) {
  return toBlocksResult(operations::getChildren(servicesOf(facade()), toEntity(block)));
}

QORResult<void> QORBlocksApi::insertChild(Block parent, Block child, std::uint32_t index) {
  return operations::insertChild(servicesOf(facade()), toEntity(parent), toEntity(child), index);
}

QORResult<void> QORBlocksApi::appendChild(Block parent, Block child) {
  return operations::appendChild(servicesOf(facade()), toEntity(parent), toEntity(child));
}

// --- metadata ------------------------------------------------------------------

QORResult<void> QORBlocksApi::setMetadata(Block block, const std::string& key, const std::string& value) {
  return operations::setMetadata(servicesOf(facade()), toEntity(block), key, value);
}

QORResult<bool> QORBlocksApi::hasMetadata(Block block, const std::string& key) {
  return operations::hasMetadata(servicesOf(facade()), toEntity(block), key);
}

QORResult<std::string> QORBlocksApi::getMetadata(Block block, const std::string& key) {
  return operations::getMetadata(servicesOf(facade()), toEntity(block), key);
}

QORResult<void> QORBlocksApi::removeMetadata(Block block, const std::string& key) {
  return operations::removeMetadata(servicesOf(facade()), toEntity(block), key);
}

QORResult<std::vector<std::string>> QORBlocksApi::findAllMetadata(Block block) {
  return operations::findAllMetadata(servicesOf(facade()), toEntity(block));
}

// --- scopes --------------------------------------------------------------------

std::vector<std::string> QORBlocksApi::findAllScopes() { return operations::findAllScopes(); }

QORResult<void> QORBlocksApi::setScopeEnabled(Block block, const std::string& scope, bool enabled) {
  return operations::setScopeEnabled(servicesOf(facade()), toEntity(block), scope, enabled);
}

QORResult<bool> QORBlocksApi::isScopeEnabled(Block block, const std::string& scope) {
  return operations::isScopeEnabled(servicesOf(facade()), toEntity(block), scope);
}

QORResult<bool> QORBlocksApi::isAllowedByScope(Block block, const std::string& scope) {
  return operations::isAllowedByScope(servicesOf(facade()), toEntity(block), scope);
}

QORResult<types::GlobalScopeState> QORBlocksApi::getGlobalScope(const std::string& scope) {
  return operations::getGlobalScope(servicesOf(facade()), scope);
}

QORResult<void> QORBlocksApi::setGlobalScope(const std::string& scope, types::GlobalScopeState state) {
  return operations::setGlobalScope(servicesOf(facade()), scope, state);
}

// --- host-set block state ------------------------------------------------------

QORResult<void> QORBlocksApi::setState(Block block, BlockState state) {
  auto& services = servicesOf(facade());
  switch (state.index()) {
    case 0:
      return operations::setStateReady(services, toEntity(block));
    case 1:
      return operations::setStateError(services, toEntity(block),
                                       toStoredErrorKind(std::get<BlockStateError>(state).type));
    default:
      return operations::setStatePending(services, toEntity(block), std::get<BlockStatePending>(state).progress);
  }
}

QORResult<BlockState> QORBlocksApi::getState(Block block) {
  auto state = operations::getState(servicesOf(facade()), toEntity(block));
  if (!state) return std::move(state).error();
  if (state->error) return BlockState(BlockStateError{toHostErrorType(*state->error)});
  if (state->pendingProgress) return BlockState(BlockStatePending{*state->pendingProgress});
  return BlockState(BlockStateReady{});
}

}  // namespace qor
