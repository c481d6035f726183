// Block creation, duplication and destruction, lookup and identity, the
// block tree, metadata, scopes and the host-set block state. Each method
// converts its arguments and calls the engine's block operation.
#include <functional>
#include <string_view>

#include "api/qor.h"
#include "api/qor_helpers.h"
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
  // There is no default case; Unknown and any value outside the enumerators fall through to the
  // UNKNOWN return after the switch.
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

// Inverse of toStoredErrorKind for the four named kinds, so an error set through setState comes
// back from getState as the same type. A new kind has to be added to both switches.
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
    // An engine kind without a host counterpart is reported as Unknown, so the host still learns
    // that the block has an error.
    default:
      return BlockStateErrorType::Unknown;
  }
}

}  // namespace

// --- creation, duplication, destruction ---------------------------------------

QORResult<Block> QOR::create(const std::string& type) {
  // The converted key is kept because it is used twice: to create the block and to recognise a
  // text block whatever form of the type name the host passed.
  const std::string key = toBlockTypeURI(type);
  auto block = toBlockResult(operations::createBlock(getServices(), key));
  // A new text says so.
  if (block.hasValue() && key == "//velmar.qor/text") (void)setString(block.value(), "text/text", "Text");
  // The result of setting the initial text is ignored, so creation is reported as successful once
  // the block exists.
  return block;
}

// Fill types go through their own conversion, not the one for block types used by create.
QORResult<Block> QOR::createFill(const std::string& type) {
  return toBlockResult(operations::createFill(getServices(), toFillTypeURI(type)));
}

QORResult<Block> QOR::duplicate(Block block, bool attach) {
  return toBlockResult(operations::duplicate(getServices(), toEntity(block), attach));
}

QORResult<void> QOR::destroy(Block block) { return operations::destroy(getServices(), toEntity(block)); }

// Answers with a plain bool, so an unknown id is simply false and not an error. It looks at the
// scene's entities only.
bool QOR::isValid(Block block) {
  return scene::isKnownBlock(getServices().get<entities::SceneEntitiesService>(), toEntity(block));
}

// --- lookup and identity -----------------------------------------------------

std::vector<Block> QOR::findAll() { return toBlocks(operations::findAll(getServices())); }

std::vector<Block> QOR::findAllPlaceholders() { return toBlocks(operations::findAllPlaceholders(getServices())); }

std::vector<Block> QOR::findAllUnused() { return toBlocks(operations::findAllUnused(getServices())); }

std::vector<Block> QOR::findByName(const std::string& name) {
  return toBlocks(operations::findByName(getServices(), name));
}

// Returns a result, unlike findByName and findByKind, because this lookup can fail with an error.
// The type is converted first, while names and kinds are passed on as given.
QORResult<std::vector<Block>> QOR::findByType(const std::string& type) {
  return toBlocksResult(operations::findByType(getServices(), toBlockTypeURI(type)));
}

std::vector<Block> QOR::findByKind(const std::string& kind) {
  return toBlocks(operations::findByKind(getServices(), kind));
}

QORResult<Block> QOR::getCurrentPage(Block sceneBlock) {
  return toBlockResult(operations::getCurrentPage(getServices(), toEntity(sceneBlock)));
}

// The engine call takes an optional kind and an optional type; this method leaves the kind empty
// and the next one leaves the type empty. The list is wrapped as a success, so an empty list means
// that nothing was found.
QORResult<std::vector<Block>> QOR::findNearestToViewPortCenterByType(Block sceneBlock, const std::string& type) {
  const std::string key = toBlockTypeURI(type);
  // The last argument singles out pages. It is compared with the converted key, so it does not
  // depend on how the host wrote the type.
  return toBlocks(operations::findNearestToViewportCenter(getServices(), toEntity(sceneBlock), std::nullopt, key,
                                                          key == "//velmar.qor/page"));
}

// Kinds are free strings without a conversion, so only the exact kind "page" sets the page flag
// here.
QORResult<std::vector<Block>> QOR::findNearestToViewPortCenterByKind(Block sceneBlock, const std::string& kind) {
  return toBlocks(
      operations::findNearestToViewportCenter(getServices(), toEntity(sceneBlock), kind, std::nullopt, kind == "page"));
}

QORResult<std::string> QOR::getType(Block block) { return operations::getType(getServices(), toEntity(block)); }

QORResult<std::string> QOR::getKind(Block block) { return operations::getKind(getServices(), toEntity(block)); }

QORResult<void> QOR::setKind(Block block, const std::string& kind) {
  return operations::setKind(getServices(), toEntity(block), kind);
}

std::vector<Block> QOR::getPages() { return toBlocks(operations::getPages(getServices())); }

// Subscribes even when the carousel is switched off and only warns about it, so a host may
// subscribe first and enable the setting afterwards.
int QOR::subscribeToCarouselPageChange(std::function<void(unsigned int)> callback) {
  core::ServiceRegistry& services = getServices();
  // The setting lives in the main entities, not in the scene's. It is read once, at subscription,
  // so a later change brings no warning.
  if (!settings::getSettings(services.get<entities::MainEntitiesService>().registry).features.pageCarouselEnabled) {
    // The logger is optional: getService gives a pointer, and without a logger the warning is
    // dropped and the subscription goes on.
    if (auto* logger = services.getService<logger::ILoggerService>()) {
      logger->log(logger::LogLevel::Warning, std::string_view("carouselPageChanged event is only triggered if setting "
                                                              "'features/pageCarouselEnabled' is enabled."));
    }
  }
  auto& subscriptions = services.get<events::EventSubscriptionService>();
  // The host gets the subscription as an int, unlike the asset source subscriptions, which return
  // a Subscription.
  return static_cast<int>(
      subscriptions.subscribeToCarouselPageChange([callback = std::move(callback)](std::uint32_t page) {
        // An empty callback is accepted and ignored at each event, since calling it would throw
        // std::bad_function_call.
        if (callback) callback(page);
      }));
}

// --- hierarchy -----------------------------------------------------------------

QORResult<bool> QOR::hasParent(Block block) { return operations::hasParent(getServices(), toEntity(block)); }

QORResult<Block> QOR::getParent(Block block) {
  return toBlockResult(operations::getParent(getServices(), toEntity(block)));
}

QORResult<std::vector<Block>> QOR::getChildren(Block block) {
  return toBlocksResult(operations::getChildren(getServices(), toEntity(block)));
}

// The parent comes first and the child second, here and in appendChild. Both are plain ids of the
// same type, so the compiler does not notice if they are swapped.
QORResult<void> QOR::insertChild(Block parent, Block child, std::uint32_t index) {
  return operations::insertChild(getServices(), toEntity(parent), toEntity(child), index);
}

QORResult<void> QOR::appendChild(Block parent, Block child) {
  return operations::appendChild(getServices(), toEntity(parent), toEntity(child));
}

// --- metadata ------------------------------------------------------------------

QORResult<void> QOR::setMetadata(Block block, const std::string& key, const std::string& value) {
  return operations::setMetadata(getServices(), toEntity(block), key, value);
}

QORResult<bool> QOR::hasMetadata(Block block, const std::string& key) {
  return operations::hasMetadata(getServices(), toEntity(block), key);
}

QORResult<std::string> QOR::getMetadata(Block block, const std::string& key) {
  return operations::getMetadata(getServices(), toEntity(block), key);
}

QORResult<void> QOR::removeMetadata(Block block, const std::string& key) {
  return operations::removeMetadata(getServices(), toEntity(block), key);
}

QORResult<std::vector<std::string>> QOR::findAllMetadata(Block block) {
  return operations::findAllMetadata(getServices(), toEntity(block));
}

// --- scopes --------------------------------------------------------------------

std::vector<std::string> QOR::findAllScopes() { return operations::findAllScopes(); }

QORResult<void> QOR::setScopeEnabled(Block block, const std::string& scope, bool enabled) {
  return operations::setScopeEnabled(getServices(), toEntity(block), scope, enabled);
}

QORResult<bool> QOR::isScopeEnabled(Block block, const std::string& scope) {
  return operations::isScopeEnabled(getServices(), toEntity(block), scope);
}

// Differs from isScopeEnabled, which reads the block's own switch as set by setScopeEnabled; the
// two have separate engine operations and should not be used for each other.
QORResult<bool> QOR::isAllowedByScope(Block block, const std::string& scope) {
  return operations::isAllowedByScope(getServices(), toEntity(block), scope);
}

// Global scopes belong to the engine as a whole, so no block id is taken, and the value is a
// GlobalScopeState instead of a bool.
QORResult<types::GlobalScopeState> QOR::getGlobalScope(const std::string& scope) {
  return operations::getGlobalScope(getServices(), scope);
}

QORResult<void> QOR::setGlobalScope(const std::string& scope, types::GlobalScopeState state) {
  return operations::setGlobalScope(getServices(), scope, state);
}

// --- host-set block state ------------------------------------------------------

QORResult<void> QOR::setState(Block block, BlockState state) {
  auto& services = getServices();
  // The case numbers are the positions of the alternatives in BlockState: 0 ready, 1 error, and
  // the rest pending. Reordering the variant without changing them would make std::get throw
  // std::bad_variant_access or store the wrong state.
  switch (state.index()) {
    case 0:
      return operations::setStateReady(services, toEntity(block));
    case 1:
      // Only the error type is stored, translated to the engine's kind; toHostErrorType translates
      // it back in getState.
      return operations::setStateError(services, toEntity(block),
                                       toStoredErrorKind(std::get<BlockStateError>(state).type));
    default:
      // The progress is passed on as given, without a range check at this point.
      return operations::setStatePending(services, toEntity(block), std::get<BlockStatePending>(state).progress);
  }
}

// Rebuilds the host's variant from the engine's separate error and progress fields.
QORResult<BlockState> QOR::getState(Block block) {
  auto state = operations::getState(getServices(), toEntity(block));
  if (!state) return std::move(state).error();
  // The error is tested before the progress, so a block that has both is reported as failed, not
  // as pending.
  if (state->error) return BlockState(BlockStateError{toHostErrorType(*state->error)});
  // Tests whether a progress is present, not its value, so a block pending at 0 is still reported
  // as pending.
  if (state->pendingProgress) return BlockState(BlockStatePending{*state->pendingProgress});
  // Ready is what remains when neither an error nor a progress is present.
  return BlockState(BlockStateReady{});
}

}  // namespace qor
