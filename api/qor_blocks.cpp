// Block creation, duplication and destruction, lookup and identity, the
// block tree, metadata, scopes and the host-set block state.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string_view>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/model/block_state_tracking.h"
#include "engine/designblocks/model/block_state_service.h"
#include "engine/designblocks/model/design_block.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/designblocks/model/scope_permissions.h"
#include "engine/events/event_subscription_service.h"
#include "engine/logger/logger_service.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/reflection/meta_type.h"
#include "engine/scene/block_checks.h"
#include "engine/scene/block_duplication.h"
#include "engine/scene/current_page.h"
#include "engine/scene/scene_queries.h"
#include "engine/settings/global_scopes.h"
#include "engine/settings/settings_access.h"

namespace qor {

namespace {

using designblocks::DesignBlockType;
using ecs::Entity;


entities::SceneEntitiesService& sceneEntities(QOR& api) {
  return api.getServices().get<entities::SceneEntitiesService>();
}

settings::QORSettings& settingsOf(QOR& api) {
  return settings::getSettings(api.getServices().get<entities::MainEntitiesService>().registry);
}

const std::string& typeKeyOf(const entities::SceneEntitiesService& entities, Block block) {
  return entities.registry.get<DesignBlockType>(toEntity(block)).key;
}

ErrorParameters typeParameter(const std::string& typeKey) { return {{"type", typeKey}}; }

// The block types that create() makes; the others have creation methods of
// their own or are made by the engine.
constexpr std::array<std::string_view, 9> kCreatableBlockTypes = {
    "//velmar.qor/page",    "//velmar.qor/text",    "//velmar.qor/audio",
    "//velmar.qor/track",   "//velmar.qor/cutout",  "//velmar.qor/caption",
    "//velmar.qor/metrics", "//velmar.qor/graphic", "//velmar.qor/captionTrack",
};

constexpr std::array<std::string_view, 7> kCreatableFillTypes = {
    "//velmar.qor/fill/color",           "//velmar.qor/fill/image",           "//velmar.qor/fill/video",
    "//velmar.qor/fill/pixelStream",     "//velmar.qor/fill/gradient/linear", "//velmar.qor/fill/gradient/radial",
    "//velmar.qor/fill/gradient/conical",
};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, const std::string& key) {
  return std::find(list.begin(), list.end(), std::string_view(key)) != list.end();
}

// The ids of the listed entities, smallest first.
std::vector<Block> sortedBlocks(std::vector<Entity> entities) {
  std::vector<Block> blocks = toBlocks(entities);
  std::sort(blocks.begin(), blocks.end());
  return blocks;
}

// Every entity with DesignBlockTag that passes `keep`, sorted by id.
template <typename Keep>
std::vector<Block> collectDesignBlocks(const entities::SceneEntitiesService& entities, Keep&& keep) {
  std::vector<Entity> found;
  const ecs::Registry& registry = entities.registry;
  if (const auto* tagged = registry.findStorage<designblocks::DesignBlockTag>()) {
    for (Entity entity : tagged->packed()) {
      if (keep(registry, entity)) found.push_back(entity);
    }
  }
  return sortedBlocks(std::move(found));
}

bool isGenerated(const ecs::Registry& registry, Entity entity) {
  return registry.allOf<designblocks::GeneratedDesignBlockTag>(entity);
}

bool isRenderBlock(const ecs::Registry& registry, Entity entity) {
  return registry.allOf<designblocks::RenderBlockTag>(entity);
}

// Whether the block is a scene or hangs below one (see findAllUnused).
bool belongsToScene(const ecs::Registry& registry, Entity block) {
  if (registry.allOf<scene::SceneTag>(block)) return true;
  Entity current = block;
  // A corrupt tree with a cycle must not hang the host: a walk longer than
  // the number of live entities has met one.
  for (std::size_t steps = 0; steps <= registry.alive(); ++steps) {
    if (const auto* sceneRef = registry.tryGet<scene::SceneRef>(current)) {
      return ecs::entityIndex(sceneRef->value) != ecs::kEntityIndexMask;
    }
    const auto* parent = registry.tryGet<scene::Parent>(current);
    if (parent == nullptr) return false;
    current = parent->value;
    if (registry.allOf<scene::SceneTag>(current)) return true;
  }
  return false;
}

// The one page of the registry when it is the only page, visible, part of
// the current playback frame and in `sceneBlock`; null otherwise.
Entity singleVisiblePageOf(const ecs::Registry& registry, Entity sceneBlock) {
  const auto* pages = registry.findStorage<designblocks::PageTag>();
  if (pages == nullptr || pages->size() != 1) return ecs::nullEntity;
  const Entity page = pages->packed().front();
  if (registry.anyOf<designblocks::HiddenTag, designblocks::ExcludedInCurrentPlaybackFrameTag>(page)) {
    return ecs::nullEntity;
  }
  const auto* sceneRef = registry.tryGet<scene::SceneRef>(page);
  if (sceneRef == nullptr || sceneRef->value != sceneBlock) return ecs::nullEntity;
  return page;
}

// The scope keys of a reflected scope record, depth first in registration
// order: a group member adds its name and "/" to the prefix, a number or
// enumeration member yields its prefixed name.
void collectScopeKeys(const reflection::MetaType& type, const std::string& prefix, std::vector<std::string>& out) {
  for (const reflection::MetaTypeMember& member : type.getMembers()) {
    const std::string name = prefix + reflection::MetaType::getMemberName(member);
    const reflection::MetaType memberType = member.getType();
    switch (memberType.getKind()) {
      case reflection::MetaTypeKind::Record:
        collectScopeKeys(memberType, name + "/", out);
        break;
      case reflection::MetaTypeKind::Arithmetic:
      case reflection::MetaTypeKind::Enum:
        out.push_back(name);
        break;
      default:
        break;
    }
  }
}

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

void requestRender(ecs::Registry& registry, Entity block) {
  registry.getOrEmplace<designblocks::NeedsRenderTag>(block);
}

QORResult<void> applyReadyState(entities::SceneEntitiesService& entities, Block block) {
  ecs::Registry& registry = entities.registry;
  const Entity entity = toEntity(block);
  registry.remove<designblocks::ExternalPendingState>(entity);
  registry.remove<designblocks::ExternalErrorState>(entity);
  requestRender(registry, entity);
  return {};
}

QORResult<void> applyErrorState(entities::SceneEntitiesService& entities, Block block, BlockStateError state) {
  ecs::Registry& registry = entities.registry;
  const Entity entity = toEntity(block);
  registry.remove<designblocks::ExternalPendingState>(entity);
  registry.emplaceOrReplace<designblocks::ExternalErrorState>(entity,
                                                               designblocks::ExternalErrorState{toStoredErrorKind(state.type)});
  requestRender(registry, entity);
  return {};
}

QORResult<void> applyPendingState(entities::SceneEntitiesService& entities, Block block, BlockStatePending state) {
  if (!(state.progress >= 0.0f && state.progress <= 1.0f)) return Error(ErrorId::BLOCK_PENDING_PROGRESS_INVALID);
  ecs::Registry& registry = entities.registry;
  const Entity entity = toEntity(block);
  registry.remove<designblocks::ExternalErrorState>(entity);
  registry.emplaceOrReplace<designblocks::ExternalPendingState>(entity,
                                                                 designblocks::ExternalPendingState{state.progress});
  requestRender(registry, entity);
  return {};
}

}  // namespace

// --- creation, duplication, destruction ---------------------------------------

QORResult<Block> QOR::create(const std::string& type) {
  core::ServiceRegistry& services = getServices();
  auto& blockTypes = services.get<designblocks::DesignBlocksRegistry>();
  const std::string key = toBlockTypeURI(type);
  if (blockTypes.tryGet(key) == nullptr) return Error(ErrorId::BLOCK_UNKNOWN_BLOCK_TYPE, typeParameter(key));
  if (key == "//velmar.qor/scene") return Error(ErrorId::BLOCK_SCENE_CREATE_DIFFERENT);
  if (!contains(kCreatableBlockTypes, key)) return Error(ErrorId::BLOCK_CREATION_NOT_ALLOWED, typeParameter(key));
  const bool captionsEnabled = settingsOf(*this).features.videoCaptionsEnabled;
  if (key == "//velmar.qor/caption" && !captionsEnabled) return Error(ErrorId::BLOCK_CAPTIONS_DISABLED);
  if (key == "//velmar.qor/captionTrack" && !captionsEnabled) return Error(ErrorId::BLOCK_CAPTION_TRACKS_DISABLED);

  const Entity block = designblocks::DesignBlockActions::createBlock(services, key);
  ecs::Registry& registry = services.get<entities::SceneEntitiesService>().registry;
  registry.emplaceOrReplace<layout::Position>(block, layout::Position(0.0f, 0.0f));
  registry.getOrEmplace<layout::Size>(block, layout::Size(100.0f, 100.0f));
  // The default text "Text" of a new text block is written through the
  // property table, which this engine does not have yet; the block keeps
  // the text its type gives it.
  return toBlock(block);
}

QORResult<Block> QOR::createFill(const std::string& type) {
  core::ServiceRegistry& services = getServices();
  auto& blockTypes = services.get<designblocks::DesignBlocksRegistry>();
  const std::string key = toFillTypeURI(type);
  if (blockTypes.tryGet(key) == nullptr) return Error(ErrorId::BLOCK_UNKNOWN_FILL_TYPE, typeParameter(key));
  if (!contains(kCreatableFillTypes, key)) return Error(ErrorId::BLOCK_CREATION_NOT_ALLOWED, typeParameter(key));
  return toBlock(designblocks::DesignBlockActions::createBlock(services, key));
}

QORResult<Block> QOR::duplicate(Block block, bool attach) {
  core::ServiceRegistry& services = getServices();
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  if (auto error = checkPermission(*this, block, "lifecycle/duplicate")) return std::move(*error);

  auto copied = scene::duplicateBlock(services, toEntity(block), attach);
  if (!copied.hasValue()) return std::move(copied).error();
  const Entity copy = copied.value();
  ecs::Registry& registry = entities.registry;
  if (registry.allOf<designblocks::CommonDesignBlockProps>(copy)) {
    std::string name = designblocks::DesignBlockUtils::makeDuplicateName(entities, toEntity(block));
    registry.patch<designblocks::CommonDesignBlockProps>(
        copy, [&](designblocks::CommonDesignBlockProps& props) { props.name = std::move(name); });
  }
  if (registry.allOf<designblocks::PageTag>(copy)) {
    registry.emplaceOrReplace<designblocks::NeedsFreeLayoutAutoPositionTag>(
        copy, designblocks::NeedsFreeLayoutAutoPositionTag{toEntity(block)});
  }
  return toBlock(copy);
}

QORResult<void> QOR::destroy(Block block) {
  core::ServiceRegistry& services = getServices();
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  if (auto error = checkPermission(*this, block, "lifecycle/destroy")) return std::move(*error);
  if (typeKeyOf(entities, block) == "//velmar.qor/camera") return Error(ErrorId::BLOCK_CAMERA_DESTRUCTION_NOT_ALLOWED);
  designblocks::DesignBlockActions::destroyBlock(services, toEntity(block));
  return {};
}

bool QOR::isValid(Block block) { return scene::isKnownBlock(sceneEntities(*this), toEntity(block)); }

// --- lookup and identity -----------------------------------------------------

std::vector<Block> QOR::findAll() {
  return collectDesignBlocks(sceneEntities(*this), [](const ecs::Registry& registry, Entity entity) {
    return !isGenerated(registry, entity) && !isRenderBlock(registry, entity);
  });
}

std::vector<Block> QOR::findAllPlaceholders() {
  std::vector<Entity> found;
  const ecs::Registry& registry = sceneEntities(*this).registry;
  if (const auto* placeholders = registry.findStorage<designblocks::IsPlaceholderTag>()) {
    found.assign(placeholders->packed().begin(), placeholders->packed().end());
  }
  return sortedBlocks(std::move(found));
}

std::vector<Block> QOR::findAllUnused() {
  return collectDesignBlocks(sceneEntities(*this), [](const ecs::Registry& registry, Entity entity) {
    return !isGenerated(registry, entity) && !isRenderBlock(registry, entity) && !belongsToScene(registry, entity);
  });
}

std::vector<Block> QOR::findByName(const std::string& name) {
  return collectDesignBlocks(sceneEntities(*this), [&](const ecs::Registry& registry, Entity entity) {
    const auto* props = registry.tryGet<designblocks::CommonDesignBlockProps>(entity);
    return props != nullptr && props->name == name && !isGenerated(registry, entity) &&
           !isRenderBlock(registry, entity);
  });
}

QORResult<std::vector<Block>> QOR::findByType(const std::string& type) {
  const std::string key = toBlockTypeURI(type);
  if (getServices().get<designblocks::DesignBlocksRegistry>().tryGet(key) == nullptr) {
    return Error(ErrorId::BLOCK_NOT_KNOWN_BLOCK_TYPE, typeParameter(key));
  }
  return collectDesignBlocks(sceneEntities(*this), [&](const ecs::Registry& registry, Entity entity) {
    const auto* blockType = registry.tryGet<DesignBlockType>(entity);
    return blockType != nullptr && blockType->key == key && !isGenerated(registry, entity);
  });
}

std::vector<Block> QOR::findByKind(const std::string& kind) {
  return collectDesignBlocks(sceneEntities(*this), [&](const ecs::Registry& registry, Entity entity) {
    const auto* blockKind = registry.tryGet<designblocks::DesignBlockKind>(entity);
    return blockKind != nullptr && blockKind->value == kind && !isGenerated(registry, entity);
  });
}

QORResult<Block> QOR::getCurrentPage(Block sceneBlock) {
  core::ServiceRegistry& services = getServices();
  auto& entities = services.get<entities::SceneEntitiesService>();
  const Entity sceneEntity = toEntity(sceneBlock);
  if (!entities.registry.valid(sceneEntity)) return Error(ErrorId::SCENE_NOT_VALID);
  if (const Entity page = singleVisiblePageOf(entities.registry, sceneEntity); page != ecs::nullEntity) {
    return toBlock(page);
  }
  designblocks::DesignBlockUtils::runImplicitSystemsUpdate(services, false);
  const Entity page = scene::findCurrentPage(entities, sceneEntity, settingsOf(*this).camera.safeAreaInsets);
  if (page == ecs::nullEntity) return Error(ErrorId::SCENE_NO_PAGE_FOUND);
  return toBlock(page);
}

namespace {

std::vector<Block> nearestToViewportCenter(QOR& api, Block sceneBlock, const std::optional<std::string>& kind,
                                           const std::optional<std::string>& type, bool pagesWanted) {
  core::ServiceRegistry& services = api.getServices();
  auto& entities = services.get<entities::SceneEntitiesService>();
  const Entity sceneEntity = toEntity(sceneBlock);
  if (!entities.registry.valid(sceneEntity)) return {};
  if (pagesWanted) {
    if (const Entity page = singleVisiblePageOf(entities.registry, sceneEntity); page != ecs::nullEntity) {
      return {toBlock(page)};
    }
  }
  designblocks::DesignBlockUtils::runImplicitSystemsUpdate(services, false);
  std::vector<Block> blocks;
  for (Entity entity : scene::findNearestToViewportCenter(entities, sceneEntity, kind, type, types::OuterMargin2D{})) {
    blocks.push_back(toBlock(entity));
  }
  return blocks;
}

}  // namespace

QORResult<std::vector<Block>> QOR::findNearestToViewPortCenterByType(Block sceneBlock, const std::string& type) {
  const std::string key = toBlockTypeURI(type);
  return nearestToViewportCenter(*this, sceneBlock, std::nullopt, key, key == "//velmar.qor/page");
}

QORResult<std::vector<Block>> QOR::findNearestToViewPortCenterByKind(Block sceneBlock, const std::string& kind) {
  return nearestToViewportCenter(*this, sceneBlock, kind, std::nullopt, kind == "page");
}

QORResult<std::string> QOR::getType(Block block) {
  auto& entities = sceneEntities(*this);
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  return typeKeyOf(entities, block);
}

QORResult<std::string> QOR::getKind(Block block) {
  auto& entities = sceneEntities(*this);
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const auto* kind = entities.registry.tryGet<designblocks::DesignBlockKind>(toEntity(block));
  if (kind == nullptr) return Error(ErrorId::BLOCK_NO_KIND);
  return kind->value;
}

QORResult<void> QOR::setKind(Block block, const std::string& kind) {
  auto& entities = sceneEntities(*this);
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  if (!entities.registry.allOf<designblocks::DesignBlockKind>(toEntity(block))) return Error(ErrorId::BLOCK_NO_KIND);
  entities.registry.patch<designblocks::DesignBlockKind>(toEntity(block),
                                                         [&](designblocks::DesignBlockKind& value) { value.value = kind; });
  return {};
}

std::vector<Block> QOR::getPages() {
  auto& entities = sceneEntities(*this);
  const Entity root = designblocks::DesignBlockUtils::findRootScene(entities);
  if (!entities.registry.valid(root)) return {};
  return toBlocks(designblocks::DesignBlockUtils::getPagesOfScene(root, entities));
}

int QOR::subscribeToCarouselPageChange(std::function<void(unsigned int)> callback) {
  core::ServiceRegistry& services = getServices();
  if (!settingsOf(*this).features.pageCarouselEnabled) {
    if (auto* logger = services.getService<logger::ILoggerService>()) {
      logger->log(logger::LogLevel::Warning,
                  std::string_view("carouselPageChanged event is only triggered if setting "
                                   "'features/pageCarouselEnabled' is enabled."));
    }
  }
  auto& subscriptions = services.get<events::EventSubscriptionService>();
  return static_cast<int>(subscriptions.subscribeToCarouselPageChange(
      [callback = std::move(callback)](std::uint32_t page) {
        if (callback) callback(page);
      }));
}

// --- hierarchy -----------------------------------------------------------------

QORResult<bool> QOR::hasParent(Block block) {
  auto& entities = sceneEntities(*this);
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  return entities.registry.allOf<scene::Parent>(toEntity(block));
}

QORResult<Block> QOR::getParent(Block block) {
  auto& entities = sceneEntities(*this);
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Registry& registry = entities.registry;
  if (isRenderBlock(registry, toEntity(block))) {
    return Error(ErrorId::BLOCK_TYPE_NO_PARENT, typeParameter(typeKeyOf(entities, block)));
  }
  const auto* parent = registry.tryGet<scene::Parent>(toEntity(block));
  if (parent == nullptr) return Error(ErrorId::BLOCK_NO_PARENT);
  return toBlock(parent->value);
}

QORResult<std::vector<Block>> QOR::getChildren(Block block) {
  auto& entities = sceneEntities(*this);
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const ecs::Registry& registry = entities.registry;
  if (isRenderBlock(registry, toEntity(block))) {
    return Error(ErrorId::BLOCK_TYPE_NO_CHILDREN, typeParameter(typeKeyOf(entities, block)));
  }
  std::vector<Block> children;
  if (const auto* list = registry.tryGet<scene::Children>(toEntity(block))) {
    for (Entity child : list->value) {
      if (!isGenerated(registry, child)) children.push_back(toBlock(child));
    }
  }
  return children;
}

namespace {

// The checks that insertChild and appendChild share, in their order.
std::optional<Error> checkChildPlacement(QOR& api, entities::SceneEntitiesService& entities, Block parent,
                                         Block child) {
  if (auto error = isInvalid(entities, parent)) return error;
  if (auto error = isInvalid(entities, child)) return error;
  if (auto error = checkPermission(api, child, "editor/add")) return error;
  const ecs::Registry& registry = entities.registry;
  if (isRenderBlock(registry, toEntity(parent))) {
    return Error(ErrorId::BLOCK_TYPE_NO_ADDING_CHILDREN, typeParameter(typeKeyOf(entities, parent)));
  }
  if (isRenderBlock(registry, toEntity(child))) {
    return Error(ErrorId::BLOCK_TYPE_NOT_A_CHILD, typeParameter(typeKeyOf(entities, child)));
  }
  return std::nullopt;
}

bool isListedChild(const ecs::Registry& registry, Entity parent, Entity child) {
  const auto* children = registry.tryGet<scene::Children>(parent);
  return children != nullptr && std::find(children->value.begin(), children->value.end(), child) != children->value.end();
}

}  // namespace

QORResult<void> QOR::insertChild(Block parent, Block child, std::uint32_t index) {
  auto& entities = sceneEntities(*this);
  if (auto error = checkChildPlacement(*this, entities, parent, child)) return std::move(*error);
  const ecs::Registry& registry = entities.registry;
  const auto* children = registry.tryGet<scene::Children>(toEntity(parent));
  const std::size_t count = children != nullptr ? children->value.size() : 0;
  if (index > count) {
    return Error(ErrorId::BLOCK_CHILDREN_INDEX_OUT_OF_BOUNDS,
                 {{"index", static_cast<std::int64_t>(index)}, {"count", static_cast<std::int64_t>(count)}});
  }
  if (!isListedChild(registry, toEntity(parent), toEntity(child))) {
    // Refuses a parent inside the child's own subtree before anything moves.
    auto added = designblocks::DesignBlockActions::addToParent(entities, toEntity(child), toEntity(parent));
    if (!added.hasValue()) return std::move(added).error();
  }
  designblocks::DesignBlockActions::insertChild(entities, toEntity(child), static_cast<int>(index), true);
  return {};
}

QORResult<void> QOR::appendChild(Block parent, Block child) {
  auto& entities = sceneEntities(*this);
  if (auto error = checkChildPlacement(*this, entities, parent, child)) return std::move(*error);
  auto added = designblocks::DesignBlockActions::addToParent(entities, toEntity(child), toEntity(parent));
  if (!added.hasValue()) return std::move(added).error();
  return {};
}

SubtreeBoundingBox getSubtreeBoundingBox(core::ServiceRegistry& services, Block block) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  SubtreeBoundingBox box;
  const std::function<void(Entity)> widen = [&](Entity current) {
    const designblocks::BoundingBox own =
        designblocks::DesignBlockUtils::getGlobalBoundingBox(current, entities, false, true);
    SubtreeBoundingBox ownBox{own.min.x, own.min.y, own.max.x, own.max.y};
    if (ownBox.isProper()) box.include(ownBox);
    if (const auto* children = entities.registry.tryGet<scene::Children>(current)) {
      for (Entity child : children->value) {
        if (!isGenerated(entities.registry, child)) widen(child);
      }
    }
  };
  if (entities.registry.valid(toEntity(block))) widen(toEntity(block));
  return box;
}

// --- metadata ------------------------------------------------------------------

QORResult<void> QOR::setMetadata(Block block, const std::string& key, const std::string& value) {
  auto& entities = sceneEntities(*this);
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  ecs::Registry& registry = entities.registry;
  if (!registry.allOf<designblocks::DesignBlockMetadata>(toEntity(block))) {
    registry.emplace<designblocks::DesignBlockMetadata>(toEntity(block));
  }
  registry.patch<designblocks::DesignBlockMetadata>(
      toEntity(block), [&](designblocks::DesignBlockMetadata& metadata) { metadata.value[key] = value; });
  return {};
}

QORResult<bool> QOR::hasMetadata(Block block, const std::string& key) {
  auto& entities = sceneEntities(*this);
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const auto* metadata = entities.registry.tryGet<designblocks::DesignBlockMetadata>(toEntity(block));
  return metadata != nullptr && metadata->value.contains(key);
}

namespace {
Error metadataKeyNotFound(const std::string& key, Block block) {
  return Error(ErrorId::BLOCK_KEY_NOT_FOUND, {{"key", key}, {"block", static_cast<std::int64_t>(block)}});
}
}  // namespace

QORResult<std::string> QOR::getMetadata(Block block, const std::string& key) {
  QORResult<bool> present = hasMetadata(block, key);
  if (!present.hasValue()) return std::move(present).error();
  if (!*present) return metadataKeyNotFound(key, block);
  return sceneEntities(*this).registry.get<designblocks::DesignBlockMetadata>(toEntity(block)).value.at(key);
}

QORResult<void> QOR::removeMetadata(Block block, const std::string& key) {
  QORResult<bool> present = hasMetadata(block, key);
  if (!present.hasValue()) return std::move(present).error();
  if (!*present) return metadataKeyNotFound(key, block);
  sceneEntities(*this).registry.patch<designblocks::DesignBlockMetadata>(
      toEntity(block), [&](designblocks::DesignBlockMetadata& metadata) { metadata.value.erase(key); });
  return {};
}

QORResult<std::vector<std::string>> QOR::findAllMetadata(Block block) {
  auto& entities = sceneEntities(*this);
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  std::vector<std::string> keys;
  if (const auto* metadata = entities.registry.tryGet<designblocks::DesignBlockMetadata>(toEntity(block))) {
    for (const auto& [key, value] : metadata->value) keys.push_back(key);
  }
  return keys;
}

// --- scopes --------------------------------------------------------------------

std::vector<std::string> QOR::findAllScopes() {
  std::vector<std::string> keys;
  collectScopeKeys(reflection::MetaType::fromType<types::GlobalScopes>(), "", keys);
  return keys;
}

QORResult<void> QOR::setScopeEnabled(Block block, const std::string& scope, bool enabled) {
  auto& entities = sceneEntities(*this);
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const auto keys = designblocks::getCorrespondingScopeKeys(scope, typeKeyOf(entities, block));
  auto written = designblocks::setScopeEnabled(entities, keys, toEntity(block), enabled);
  if (!written.hasValue()) return std::move(written).error();
  return {};
}

QORResult<bool> QOR::isScopeEnabled(Block block, const std::string& scope) {
  auto& entities = sceneEntities(*this);
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  auto enabled = designblocks::isScopeEnabled(entities, scope, toEntity(block));
  if (!enabled.hasValue()) return std::move(enabled).error();
  return enabled.value();
}

QORResult<bool> QOR::isAllowedByScope(Block block, const std::string& scope) {
  auto& entities = sceneEntities(*this);
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  auto allowed = designblocks::isAllowedByScopeWithResult(entities, settingsOf(*this), scope, toEntity(block));
  if (!allowed.hasValue()) return std::move(allowed).error();
  return allowed.value();
}

// --- host-set block state ------------------------------------------------------

QORResult<void> QOR::setState(Block block, BlockState state) {
  auto& entities = sceneEntities(*this);
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  switch (state.index()) {
    case 0:
      return applyReadyState(entities, block);
    case 1:
      return applyErrorState(entities, block, std::get<BlockStateError>(state));
    default:
      return applyPendingState(entities, block, std::get<BlockStatePending>(state));
  }
}

QORResult<BlockState> QOR::getState(Block block) {
  auto& entities = sceneEntities(*this);
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  if (auto kind = designblocks::DesignBlockUtils::getBlockError(entities, toEntity(block))) {
    return BlockState(BlockStateError{toHostErrorType(*kind)});
  }
  if (auto progress = designblocks::DesignBlockUtils::getBlockPendingProgress(entities, toEntity(block))) {
    return BlockState(BlockStatePending{*progress});
  }
  return BlockState(BlockStateReady{});
}

}  // namespace qor
