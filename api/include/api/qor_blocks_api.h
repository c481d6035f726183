// The facade's blocks: creation, lookup, the block tree, the block's name,
// UUID and common flags, host metadata, scopes and the state the host
// reports for a block.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "api/qor_block_state.h"
#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

class QORBlocksApi : public QORFacadeBase<QORBlocksApi> {
 public:
  // ---- Creation, lookup, hierarchy, scopes, state (qor_blocks.cpp) ----
  // A new block of a type key ("graphic" or "//velmar.qor/graphic"), attached
  // to nothing, at position 0, 0 (and 100 x 100 unless its type sizes it).
  QORResult<Block> create(const std::string& type);
  QORResult<Block> createFill(const std::string& type);
  // A copy of the block with its subtree; with `attach` it stands right
  // after the block in the block's parent.
  QORResult<Block> duplicate(Block block, bool attach = true);
  QORResult<void> destroy(Block block);
  // Whether the id names a live, non-generated block.
  bool isValid(Block block);

  // Searches over the whole scene registry, sorted by id.
  std::vector<Block> findAll();
  std::vector<Block> findAllPlaceholders();
  std::vector<Block> findAllUnused();
  std::vector<Block> findByName(const std::string& name);
  QORResult<std::vector<Block>> findByType(const std::string& type);
  std::vector<Block> findByKind(const std::string& kind);
  QORResult<Block> getCurrentPage(Block scene);
  // Nearest to the centre of the scene camera's viewport first.
  QORResult<std::vector<Block>> findNearestToViewPortCenterByType(Block scene, const std::string& type);
  QORResult<std::vector<Block>> findNearestToViewPortCenterByKind(Block scene, const std::string& kind);
  QORResult<std::string> getType(Block block);
  QORResult<std::string> getKind(Block block);
  QORResult<void> setKind(Block block, const std::string& kind);
  // The pages of the root scene in child order.
  std::vector<Block> getPages();
  Subscription subscribeToCarouselPageChange(std::function<void(unsigned int)> callback);

  // The block tree.
  QORResult<bool> hasParent(Block block);
  QORResult<Block> getParent(Block block);
  QORResult<std::vector<Block>> getChildren(Block block);
  QORResult<void> insertChild(Block parent, Block child, std::uint32_t index);
  QORResult<void> appendChild(Block parent, Block child);

  // ---- Identity and the common flags (qor_blocks_identity.cpp) ----
  // Name, export inclusion and the always-on flags of the block's common
  // properties, and its UUID. Setting one always-on flag clears the other.
  QORResult<void> setAlwaysOnTop(Block block, bool value);
  QORResult<bool> isAlwaysOnTop(Block block);
  QORResult<void> setAlwaysOnBottom(Block block, bool value);
  QORResult<bool> isAlwaysOnBottom(Block block);
  QORResult<void> setIncludedInExport(Block block, bool value);
  QORResult<bool> isIncludedInExport(Block block);
  QORResult<void> setName(Block block, const std::string& name);
  QORResult<std::string> getName(Block block);
  QORResult<std::string> getUUID(Block block);

  // Host metadata: free key/value texts.
  QORResult<void> setMetadata(Block block, const std::string& key, const std::string& value);
  QORResult<std::string> getMetadata(Block block, const std::string& key);
  QORResult<bool> hasMetadata(Block block, const std::string& key);
  QORResult<void> removeMetadata(Block block, const std::string& key);
  QORResult<std::vector<std::string>> findAllMetadata(Block block);

  // Scopes: the 25 keys, the block's own flags and the permission decision.
  std::vector<std::string> findAllScopes();
  QORResult<void> setScopeEnabled(Block block, const std::string& scope, bool enabled);
  QORResult<bool> isScopeEnabled(Block block, const std::string& scope);
  QORResult<bool> isAllowedByScope(Block block, const std::string& scope);
  // The engine-wide state of a scope key (a compound key: of the keys it
  // stands for), kept in the settings.
  QORResult<types::GlobalScopeState> getGlobalScope(const std::string& scope);
  QORResult<void> setGlobalScope(const std::string& scope, types::GlobalScopeState state);

  // The state the host reports for a block it provides content for.
  QORResult<void> setState(Block block, BlockState state);
  QORResult<BlockState> getState(Block block);

 protected:
  QORBlocksApi() = default;
  ~QORBlocksApi() = default;
};

}  // namespace qor
