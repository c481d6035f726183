// The checks that the facade's block methods run before they touch a block
// or store a colour, the type-key normalisers and the checked component
// read. Every check answers with no value when it passes, or with the error
// the calling method returns unchanged.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/qor.h"
#include "api/base/qor_services.h"
#include "engine/core/core_fwd.h"
#include "engine/entities/entities_service.h"
#include "engine/result/result.h"

namespace qor::types {
struct Color;
}

namespace qor {

// The scene's entity service of the engine behind the facade.
entities::SceneEntitiesService& sceneOf(QOR& qor);

// The scene entity a block id names, and the other way round, one by one
// and for lists (in the same order).
inline ecs::Entity toEntity(Block block) { return static_cast<ecs::Entity>(block); }
inline Block toBlock(ecs::Entity entity) { return static_cast<Block>(entity); }
inline std::vector<ecs::Entity> toEntities(const std::vector<Block>& blocks) {
  std::vector<ecs::Entity> entities;
  entities.reserve(blocks.size());
  for (const Block block : blocks) entities.push_back(toEntity(block));
  return entities;
}
inline std::vector<Block> toBlocks(const std::vector<ecs::Entity>& entities) {
  std::vector<Block> blocks;
  blocks.reserve(entities.size());
  for (const ecs::Entity entity : entities) blocks.push_back(toBlock(entity));
  return blocks;
}

// An engine result naming an entity (a list of entities) as block ids.
inline QORResult<Block> toBlockResult(Result<ecs::Entity> entity) {
  if (!entity) return std::move(entity).error();
  return toBlock(*entity);
}
inline QORResult<std::vector<Block>> toBlocksResult(Result<std::vector<ecs::Entity>> entities) {
  if (!entities) return std::move(entities).error();
  return toBlocks(*entities);
}

// The engine's block checks (engine/operations/block_checks.h) for a block
// id: "BLOCK.UNKNOWN" unless the id names a known block; "BLOCK.NOT_ATTACHED_
// TO_SCENE" unless it is a scene or in one (test validity first); the scope
// gate of an edit, which passes while the debug setting enforceScopesInAPIs
// is off.
std::optional<Error> isInvalid(const entities::SceneEntitiesService& entities, Block block);
std::optional<Error> isNotAttachedToScene(const entities::SceneEntitiesService& entities, Block block);
std::optional<Error> checkPermission(QOR& api, Block block, const std::string& scope);
// Nothing for a text of `length` UTF-8 bytes within the setting
// "text/maxLength", else "UTILS.SETTING_LIMIT_EXCEEDED".
std::optional<Error> checkTextLength(QOR& api, std::size_t length);
// The refusal of a string that property `key` would keep and a saved
// document could not (U+0000, or beyond the budget of its kind:
// designblocks::checkStoredString).
std::optional<Error> checkStoredString(QOR& api, std::string_view key, std::string_view value);
// The refusal of a name beyond the budget of names ("text/maxNameLength",
// "<what> length <n> ..."), which a saved document could not keep.
std::optional<Error> checkNameLength(QOR& api, std::string_view what, std::string_view value);
// The refusal of a string longer, as a document writes it, than the longest
// token a load takes ("documents/maxTokenLength",
// designblocks::checkWrittenLength).
std::optional<Error> checkWrittenLength(QOR& api, std::string_view what, std::span<const std::string_view> pieces);
// The refusal of a list of `count` entries that the property `key` would
// keep and a load of a saved document could not ("documents/maxListLength",
// settings::checkListLength).
std::optional<Error> checkListLength(QOR& api, std::string_view key, std::size_t count);
// The refusal of a typeface of `count` fonts, beyond the list budget
// (settings::checkListLength of "typeface fonts").
std::optional<Error> checkTypefaceFontCount(QOR& api, std::size_t count);
// The refusal of a typeface a saved document could not keep
// (designblocks::checkStoredTypeface), also once merged into the typeface
// of its name (editor::checkMergedTypefaceFonts).
std::optional<Error> checkStoredTypeface(QOR& api, const assets::Typeface& typeface);

// The refusal of a colour that a document could not keep
// (designblocks::checkStoredColor): a colour space that is none, a spot
// colour name or external reference holding U+0000 or beyond the budget of
// names, a channel or tint outside [0, 1], an sRGB colour's tint that is not
// finite.
std::optional<Error> hasInvalidColorRange(QOR& api, const types::Color& color);
// The colour a setter writes: without the fields its space does not use,
// which its document does not keep (designblocks::keptColor).
types::Color keptColor(const types::Color& color);

// "BLOCK.VALUE_NOT_FINITE" naming the value for NaN and the infinities.
std::optional<Error> isNotFinite(double value);

// Type-key normalisers: the key unchanged when it already begins with the
// family's prefix, else the prefix followed by the whole key.
std::string toBlockTypeURI(const std::string& key);
std::string toFillTypeURI(const std::string& key);
std::string toEffectTypeURI(const std::string& key);
std::string toBlurTypeURI(const std::string& key);
std::string toShapeTypeURI(const std::string& key);
std::string toAnimationTypeURI(const std::string& key);
// The key without the block prefix "//velmar.qor/"; other keys unchanged.
std::string fromBlockTypeURI(const std::string& key);

// The block, fill, effect and blur normalisers, in the order the property
// key resolution tries them.
using TypeKeyNormaliser = std::string (*)(const std::string&);
const std::array<TypeKeyNormaliser, 4>& typeKeyNormalisers();

// Builds "BLOCK.MISSING_REQUESTED_COMPONENT" (kept out of line so the
// template below stays small).
Error missingRequestedComponentError();

// The block check, then a copy of the block's component T, or
// "BLOCK.MISSING_REQUESTED_COMPONENT" when the block lacks it.
template <typename T>
QORResult<T> getComponent(const entities::SceneEntitiesService& entities, Block block) {
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  const T* component = entities.registry.tryGet<T>(static_cast<ecs::Entity>(block));
  if (component == nullptr) return missingRequestedComponentError();
  return *component;
}

}  // namespace qor
