// The block's name, export inclusion and always-on flags, kept together in
// its common properties, and its UUID. Plain field accessors: they check only
// that the block is valid and carries the component, and never add it.
#include <string>
#include <utility>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_identity.h"

namespace qor {

namespace {

using designblocks::CommonDesignBlockProps;


// A copy of the block's common properties, or `missing` when it has none.
QORResult<CommonDesignBlockProps> readCommon(QOR& api, Block block, ErrorId missing) {
  const auto& entities = servicesOf(api).get<entities::SceneEntitiesService>();
  // The validity test has to come before the id is turned into an entity and looked up, so a stale
  // or made-up id reports its own error and not `missing`.
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const auto* props = entities.registry.tryGet<CommonDesignBlockProps>(toEntity(block));
  if (props == nullptr) return Error(missing);
  // Dereferencing copies the whole component into the result, so callers hold no pointer into the
  // registry and may take members out of their copy.
  return *props;
}

// One patch of the block's common properties (one update signal, however
// many members change), or `missing` when it has none.
template <typename Change>
QORResult<void> patchCommon(QOR& api, Block block, ErrorId missing, Change&& change) {
  auto& entities = servicesOf(api).get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  // Testing for the component first means `change` never runs on a block without it, and the
  // caller gets its own error id back. A setter therefore cannot give a block these properties as
  // a side effect.
  if (!entities.registry.allOf<CommonDesignBlockProps>(toEntity(block))) return Error(missing);
  // The patch is issued without comparing old and new values, so setting a flag to the value it
  // already has still goes through here.
  entities.registry.patch<CommonDesignBlockProps>(toEntity(block), std::forward<Change>(change));
  return {};
}

}  // namespace

// Top and bottom exclude each other. With alwaysOnBottom set, passing true leaves top = true and
// bottom = false; passing false afterwards leaves both false, as the earlier bottom flag is not
// restored.
QORResult<void> QORBlocksApi::setAlwaysOnTop(Block block, bool value) {
  return patchCommon(facade(), block, ErrorId::BLOCK_ALWAYS_ON_TOP_UNSUPPORTED, [value](CommonDesignBlockProps& props) {
    props.alwaysOnTop = value;
    // Clearing the opposite flag inside the same change keeps observers of the patch from seeing
    // both flags set. Passing false must leave the other flag alone, or switching top off would
    // also switch bottom off.
    if (value) props.alwaysOnBottom = false;
  });
}

QORResult<bool> QORBlocksApi::isAlwaysOnTop(Block block) {
  auto props = readCommon(facade(), block, ErrorId::BLOCK_ALWAYS_ON_TOP_UNSUPPORTED);
  if (!props.hasValue()) return props.error();
  return props.value().alwaysOnTop;
}

QORResult<void> QORBlocksApi::setAlwaysOnBottom(Block block, bool value) {
  return patchCommon(facade(), block, ErrorId::BLOCK_ALWAYS_ON_BOTTOM_UNSUPPORTED,
                     [value](CommonDesignBlockProps& props) {
                       props.alwaysOnBottom = value;
                       // Mirror of the rule in setAlwaysOnTop; the two lambdas have to stay in
                       // step for the flags to remain exclusive.
                       if (value) props.alwaysOnTop = false;
                     });
}

QORResult<bool> QORBlocksApi::isAlwaysOnBottom(Block block) {
  auto props = readCommon(facade(), block, ErrorId::BLOCK_ALWAYS_ON_BOTTOM_UNSUPPORTED);
  if (!props.hasValue()) return props.error();
  return props.value().alwaysOnBottom;
}

QORResult<void> QORBlocksApi::setIncludedInExport(Block block, bool value) {
  return patchCommon(facade(), block, ErrorId::BLOCK_EXPORTABLE_UNSUPPORTED,
                     [value](CommonDesignBlockProps& props) { props.exportable = value; });
}

QORResult<bool> QORBlocksApi::isIncludedInExport(Block block) {
  auto props = readCommon(facade(), block, ErrorId::BLOCK_EXPORTABLE_UNSUPPORTED);
  if (!props.hasValue()) return props.error();
  return props.value().exportable;
}

QORResult<void> QORBlocksApi::setName(Block block, const std::string& name) {
  // The text is tested before the block is, so a refused name on an invalid block reports the
  // name's error, and nothing has been changed by then.
  if (auto refused = checkStoredString(facade(), "name", name)) return std::move(*refused);
  return patchCommon(facade(), block, ErrorId::BLOCK_NAME_UNSUPPORTED,
                     [&name](CommonDesignBlockProps& props) { props.name = name; });
}

QORResult<std::string> QORBlocksApi::getName(Block block) {
  auto props = readCommon(facade(), block, ErrorId::BLOCK_NAME_UNSUPPORTED);
  if (!props.hasValue()) return props.error();
  // The string is moved out of the local copy that readCommon made; the name stored in the
  // registry stays as it was.
  return std::move(props.value().name);
}

QORResult<std::string> QORBlocksApi::getUUID(Block block) {
  const auto& entities = servicesOf(facade()).get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  // The UUID is a component of its own, so readCommon cannot serve here, and a block's having
  // common properties says nothing about its having a UUID.
  const auto* uuid = entities.registry.tryGet<designblocks::UUID>(toEntity(block));
  if (uuid == nullptr) return Error(ErrorId::BLOCK_UUID_UNSUPPORTED);
  return uuid->value;
}

}  // namespace qor
